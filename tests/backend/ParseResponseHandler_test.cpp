// The four reply rules over every status and body form a Parse Server (or a broken one) gives.
#include <gtest/gtest.h>

#include "backend/ParseResponseHandler.h"

using namespace vendrix;
using namespace vendrix::ParseResponseHandler;
using json = nlohmann::json;

namespace {

enum Rule { Get, Query, Update, Create };

struct Case {
    Rule rule;
    const char* name;
    bool ok;
    long http;
    const char* body; // JSON text; nullptr: absent (not JSON or no reply)
    Status status;
    json value; // the message on failure, the useful part on success
};

Classification apply(Rule r, const RawReply& reply) {
    switch (r) {
    case Get:
        return handleGetObject(reply);
    case Query:
        return handleQueryKeys(reply);
    case Update:
        return handleUpdateObject(reply);
    case Create:
        return handleCreateObject(reply);
    }
    return {};
}

const char* kNet = "Network error or server unreachable";
const char* kOdd = "Unexpected response format";

TEST(ParseResponseHandler, EveryRuleOverItsCases) {
    const json notFound = "Object not found";
    Case cases[] = {
        {Get,
         "object",
         true,
         200,
         R"({"objectId":"a","name":"x"})",
         Status::SUCCESS,
         {{"objectId", "a"}, {"name", "x"}}},
        {Get, "404 with error", true, 404, R"({"code":101,"error":"Object not found."})",
         Status::NOT_FOUND, notFound},
        {Get, "404 without error", true, 404, R"({})", Status::UNKNOWN_ERROR, kOdd},
        {Get, "500 with error", true, 500, R"({"code":1,"error":"boom"})", Status::SERVER_ERROR,
         "boom"},
        {Get, "200 with error", true, 200, R"({"objectId":"a","error":"e"})", Status::SERVER_ERROR,
         "e"},
        {Get, "200 without id", true, 200, R"({"name":"x"})", Status::UNKNOWN_ERROR, kOdd},
        {Get, "201 object", true, 201, R"({"objectId":"a"})", Status::UNKNOWN_ERROR, kOdd},
        {Get, "array body", true, 200, R"([1])", Status::UNKNOWN_ERROR, kOdd},

        {Query, "rows", true, 200, R"({"results":[{"objectId":"a"},{"objectId":"b"}]})",
         Status::SUCCESS, json::array({{{"objectId", "a"}}, {{"objectId", "b"}}})},
        {Query, "no rows", true, 200, R"({"results":[]})", Status::NOT_FOUND,
         "No matching objects found"},
        {Query, "500 without text", true, 500, R"({})", Status::SERVER_ERROR, "Server error"},
        {Query, "400 with text", true, 400, R"({"code":102,"error":"bad where"})",
         Status::SERVER_ERROR, "bad where"},
        {Query, "404", true, 404, R"({"error":"x"})", Status::SERVER_ERROR, "x"},
        {Query, "results not a list", true, 200, R"({"results":{}})", Status::UNKNOWN_ERROR, kOdd},
        {Query, "no results", true, 200, R"({"count":3})", Status::UNKNOWN_ERROR, kOdd},
        {Query, "error text not a text", true, 503, R"({"error":{"why":1}})", Status::SERVER_ERROR,
         R"({"why":1})"},

        {Update, "updated", true, 200, R"({"updatedAt":"2026-01-01T00:00:00.000Z"})",
         Status::SUCCESS, "2026-01-01T00:00:00.000Z"},
        {Update, "404 with error", true, 404, R"({"code":101,"error":"Object not found."})",
         Status::NOT_FOUND, notFound},
        {Update, "404 with nothing", true, 404, R"({})", Status::NOT_FOUND, notFound},
        {Update, "200 without updatedAt", true, 200, R"({})", Status::UNKNOWN_ERROR, kOdd},
        {Update, "400 error", true, 400, R"({"code":119,"error":"userId cannot be changed"})",
         Status::SERVER_ERROR, "userId cannot be changed"},
        {Update, "200 with error only", true, 200, R"({"error":"odd"})", Status::SERVER_ERROR,
         "odd"},
        {Update, "500 without error", true, 500, R"({"updatedAt":"t"})", Status::UNKNOWN_ERROR,
         kOdd},

        {Create,
         "201 created",
         true,
         201,
         R"({"objectId":"n1","createdAt":"t"})",
         Status::SUCCESS,
         {{"objectId", "n1"}, {"createdAt", "t"}}},
        {Create,
         "200 created",
         true,
         200,
         R"({"objectId":"n1"})",
         Status::SUCCESS,
         {{"objectId", "n1"}}},
        {Create, "2xx with error", true, 201, R"({"objectId":"n1","error":"half"})",
         Status::SERVER_ERROR, "half"},
        {Create, "duplicate", true, 400, R"({"code":137,"error":"A duplicate value"})",
         Status::SERVER_ERROR, "A duplicate value"},
        {Create, "201 without id", true, 201, R"({"createdAt":"t"})", Status::UNKNOWN_ERROR, kOdd},
        {Create, "300 with id", true, 300, R"({"objectId":"n1"})", Status::UNKNOWN_ERROR, kOdd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawReply r{c.ok, std::nullopt, c.http};
        if (c.body) r.body = json::parse(c.body);
        auto got = apply(c.rule, r);
        EXPECT_EQ(toString(got.status), toString(c.status));
        EXPECT_EQ(got.value, c.value);
    }
}

TEST(ParseResponseHandler, NoUsableReplyIsANetworkErrorInEveryRule) {
    struct Reply {
        const char* name;
        RawReply raw;
    } replies[] = {
        {"no reply", {false, json{{"error", "network error"}}, std::nullopt}},
        {"HTML error page", {true, std::nullopt, 502}},
        {"not JSON with 200", {true, std::nullopt, 200}},
        {"not JSON with 404", {true, std::nullopt, 404}},
    };
    for (const auto& r : replies)
        for (Rule rule : {Get, Query, Update, Create}) {
            SCOPED_TRACE(testing::Message() << r.name << " rule " << rule);
            auto got = apply(rule, r.raw);
            EXPECT_EQ(got.status, Status::NETWORK_ERROR);
            EXPECT_EQ(got.message(), kNet);
        }
}

TEST(ParseResponseHandler, StatusTextsAreTheirNames) {
    for (auto s : {Status::SUCCESS, Status::NETWORK_ERROR, Status::NOT_FOUND, Status::SERVER_ERROR,
                   Status::CLIENT_ERROR, Status::UNKNOWN_ERROR}) {
        auto text = toString(s);
        EXPECT_EQ(statusFromString(text), s) << text;
    }
    EXPECT_EQ(toString(Status::NOT_FOUND), "NOT_FOUND");
    EXPECT_FALSE(statusFromString("UNKNOWN_OPERATION"));
    auto refused = ParseReply::refusal("User is not valid");
    EXPECT_EQ(refused.status, Status::CLIENT_ERROR);
    EXPECT_TRUE(refused.isError);
    EXPECT_EQ(refused.message, "User is not valid");
}

} // namespace
