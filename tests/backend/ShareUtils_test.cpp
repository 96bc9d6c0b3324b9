// The share texts of every type and the per-network chance of sharing a link.
#include <gtest/gtest.h>

#include "backend/ShareUtils.h"
#include "core/core_fixture.h"
#include "support/remote_values.h"

using namespace vendrix;
using nlohmann::json;
namespace su = vendrix::ShareUtils;

namespace {

TEST(ShareTexts, EveryTypeFromItsData) {
    struct Case {
        const char* type;
        json data;
        std::string text;
    };
    const Case cases[] = {
        {su::SHARE_TYPES::DEFEAT_FRIEND,
         {{"winnerName", "ليلى"}, {"loserName", "نور"}, {"levelNum", 12}},
         "ليلى تجاوز نور في المرحلة 12"},
        {su::SHARE_TYPES::PAGE_COMPLETED,
         {{"pageNumber", 3}, {"bookTitle", "الرموز"}},
         "أكملت الصفحة 3 في كتاب الرموز"},
        {su::SHARE_TYPES::BOOK_COMPLETED, {{"bookTitle", "الرموز"}}, "أكملت كتاب الرموز"},
        {su::SHARE_TYPES::REVEAL_SECRET, json::object(), "كشفت السر من أسرار اللعبة 💰👀 "},
        {su::SHARE_TYPES::TRIVIA_SHARE, {{"text", " أن النحل يرقص"}}, "هل تعلم أن النحل يرقص"},
        {su::SHARE_TYPES::TRIVIA_SHARE, json::object(), "هل تعلممعلومة من فندريكس"},
        {su::SHARE_TYPES::TRIVIA_SHARE, {{"text", ""}}, "هل تعلممعلومة من فندريكس"},
        {"not_a_type", {{"text", "x"}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(su::shareText(c.type, c.data), c.text) << c.type << " " << c.data.dump();
    // Each type has its snapshot file and picture kind.
    EXPECT_EQ(su::typeInfo(su::SHARE_TYPES::DEFEAT_FRIEND)->fileName, "vic.jpg");
    EXPECT_EQ(su::typeInfo(su::SHARE_TYPES::PAGE_COMPLETED)->imageKind, "pageComplete");
    EXPECT_EQ(su::typeInfo(su::SHARE_TYPES::TRIVIA_SHARE)->fileName, "trivia.jpg");
    EXPECT_EQ(su::typeInfo("other"), nullptr);
}

class LinkChance : public test::CoreTest {};

TEST_F(LinkChance, PerNetworkFromTheRemoteListWithMissingEntriesAsNone) {
    struct Case {
        json list;
        double whatsapp, facebook, twitter, other;
    };
    const Case cases[] = {
        {nullptr, 30, 20, 20, 20}, // the built-in default
        {{0, 0, 0, 0}, 0, 0, 0, 0},        {{100, 100, 100, 100}, 100, 100, 100, 100},
        {{50, "x", nullptr}, 50, 0, 0, 0}, {{10}, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        testing_support::RemoteValues remote;
        remote.set("dlgNetworkProb", c.list);
        EXPECT_EQ(su::linkChance("whatsapp"), c.whatsapp) << c.list.dump();
        EXPECT_EQ(su::linkChance("facebook"), c.facebook) << c.list.dump();
        EXPECT_EQ(su::linkChance("twitter"), c.twitter) << c.list.dump();
        EXPECT_EQ(su::linkChance("other"), c.other) << c.list.dump();
        EXPECT_EQ(su::linkChance("instagram"), 0) << c.list.dump();
    }
}

} // namespace
