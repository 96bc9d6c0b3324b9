/*
 * Sorts a raw REST reply into a status and a value through a fixed sequence of checks for each
 * kind of row call. Every rule first turns away a reply without a decoded body, and only then
 * reads the body. After that the order of the checks decides which outcome wins when a reply fits
 * several, and that order differs between the rules.
 */
#include "backend/ParseResponseHandler.h"

#include <array>
#include <utility>

namespace vendrix::ParseResponseHandler {

namespace {

constexpr std::array<std::pair<Status, std::string_view>, 6> kNames = {{
    {Status::SUCCESS, "SUCCESS"},
    {Status::NETWORK_ERROR, "NETWORK_ERROR"},
    {Status::NOT_FOUND, "NOT_FOUND"},
    {Status::SERVER_ERROR, "SERVER_ERROR"},
    {Status::CLIENT_ERROR, "CLIENT_ERROR"},
    {Status::UNKNOWN_ERROR, "UNKNOWN_ERROR"},
}};

constexpr const char* kNetworkError = "Network error or server unreachable";
constexpr const char* kUnexpected = "Unexpected response format";
constexpr const char* kNotFound = "Object not found";

// The parentheses around the text matter: braces could make the JSON value a one-element list, and
// message() would then return an empty text.
Classification fail(Status s, std::string text) {
    return {s, json(std::move(text))};
}

// The body's "error" field as a text, when the body is a record that carries one.
std::optional<std::string> errorText(const json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("error");
    if (it == body.end() || it->is_null()) return std::nullopt;
    // An error that is not a text is kept as its JSON form, so {"error": 5} gives "5".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

bool hasField(const json& body, const char* name) {
    if (!body.is_object()) return false;
    auto it = body.find(name);
    return it != body.end() && !it->is_null();
}

// The rule shared by all four: no reply, or a reply that is not JSON.
bool unusable(const RawReply& r) {
    return !r.ok || !r.body.has_value();
}

// A missing status becomes 0, which matches none of the codes or ranges tested below.
long httpOf(const RawReply& r) {
    return r.httpStatus.value_or(0);
}

} // namespace

std::string_view toString(Status status) {
    for (auto& [s, name] : kNames)
        if (s == status) return name;
    return "UNKNOWN_ERROR";
}

std::optional<Status> statusFromString(std::string_view text) {
    for (auto& [s, name] : kNames)
        if (name == text) return s;
    return std::nullopt;
}

Classification handleGetObject(const RawReply& r) {
    if (unusable(r)) return fail(Status::NETWORK_ERROR, kNetworkError);
    const json& body = *r.body;
    auto error = errorText(body);
    // Tested before the general error case, which would otherwise also claim a 404 that carries an
    // error text.
    if (error && httpOf(r) == 404) return fail(Status::NOT_FOUND, kNotFound);
    if (error) return fail(Status::SERVER_ERROR, *error);
    if (httpOf(r) == 200 && hasField(body, "objectId")) return {Status::SUCCESS, body};
    return fail(Status::UNKNOWN_ERROR, kUnexpected);
}

Classification handleQueryKeys(const RawReply& r) {
    if (unusable(r)) return fail(Status::NETWORK_ERROR, kNetworkError);
    const json& body = *r.body;
    // The status alone decides here: an "error" field beside a 200 is not looked at.
    if (httpOf(r) != 200)
        return fail(Status::SERVER_ERROR, errorText(body).value_or("Server error"));
    auto it = body.is_object() ? body.find("results") : body.end();
    if (body.is_object() && it != body.end() && it->is_array()) {
        // An empty list is a failure, so SUCCESS promises at least one row.
        if (it->empty()) return fail(Status::NOT_FOUND, "No matching objects found");
        return {Status::SUCCESS, *it};
    }
    return fail(Status::UNKNOWN_ERROR, kUnexpected);
}

Classification handleUpdateObject(const RawReply& r) {
    if (unusable(r)) return fail(Status::NETWORK_ERROR, kNetworkError);
    const json& body = *r.body;
    // Comes before any look at the body, so a 404 without an "error" field is NOT_FOUND too.
    if (httpOf(r) == 404) return fail(Status::NOT_FOUND, kNotFound);
    // hasField also guards the lookup below, because operator[] on a const record requires the key
    // to exist.
    if (httpOf(r) == 200 && hasField(body, "updatedAt"))
        return {Status::SUCCESS, body["updatedAt"]};
    if (auto error = errorText(body)) return fail(Status::SERVER_ERROR, *error);
    return fail(Status::UNKNOWN_ERROR, kUnexpected);
}

Classification handleCreateObject(const RawReply& r) {
    if (unusable(r)) return fail(Status::NETWORK_ERROR, kNetworkError);
    const json& body = *r.body;
    // An error record wins over a 2xx status.
    if (auto error = errorText(body)) return fail(Status::SERVER_ERROR, *error);
    long http = httpOf(r);
    // The whole 2xx range counts, so a 201 with an objectId succeeds.
    if (http >= 200 && http <= 299 && hasField(body, "objectId")) return {Status::SUCCESS, body};
    return fail(Status::UNKNOWN_ERROR, kUnexpected);
}

} // namespace vendrix::ParseResponseHandler
