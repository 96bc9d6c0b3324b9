// The parts of a dynamic link and the one decoding of its sender id, as tables of links.
#include <gtest/gtest.h>

#include "app/deep_links.h"

using namespace vendrix;

namespace {

// The action is the first part of the path, so "share/more" gives "share", and a link with a host
// but no path gives none. The order of the parameters does not matter.
TEST(DeepLinks, ALinkSplitsIntoSenderDateAndAction) {
    struct Case {
        const char* url;
        std::optional<std::string> senderId, date, action;
    };
    // An empty sender id is kept apart from a missing one: "senderId=" gives an empty text, no
    // parameter gives nothing. Of two sender ids the first wins.
    const Case cases[] = {
        {"https://v.example/friendrequest?senderId=ab1&date=2026-03-01", "ab1", "2026-03-01",
         "friendrequest"},
        {"https://v.example/friendrequest?date=7&senderId=ab1", "ab1", "7", "friendrequest"},
        {"https://v.example/share/more?senderId=x", "x", std::nullopt, "share"},
        {"https://v.example?senderId=x", "x", std::nullopt, std::nullopt},
        {"https://v.example/?senderId=x", "x", std::nullopt, std::nullopt},
        {"friendrequest?senderId=", "", std::nullopt, "friendrequest"},
        {"/invite?senderId=a&senderId=b", "a", std::nullopt, "invite"},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        auto p = deep_links::parseUrl(k.url);
        EXPECT_EQ(p.senderId, k.senderId);
        EXPECT_EQ(p.date, k.date);
        EXPECT_EQ(p.action, k.action);
    }
}

TEST(DeepLinks, DecodingRunsOnceAndRefusesBrokenEscapes) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    // "%252E" becomes "%2E" and not ".", which shows a single pass. A plus sign stays as it is,
    // and a cut-off escape, a non-hex one or an encoded zero byte refuses the whole text.
    const Case cases[] = {
        {"abc", "abc"},       {"ab%43", "abC"},      {"%2e%2E%2f", "../"},
        {"%252E", "%2E"},     {"a+b", "a+b"},        {"%", std::nullopt},
        {"%4", std::nullopt}, {"%zz", std::nullopt}, {"a%00b", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(deep_links::urlDecode(k.text), k.decoded);
    }
}

} // namespace
