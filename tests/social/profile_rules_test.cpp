// The rules of the profile dialog, the avatar picker and the friend-request banner on their own:
// the name field's typing filter and the stored form of a name, what submitting does, who may
// rename, the rename questions' wait, the version line, the deletion request's code, the
// picker's lists and opening selection, and the swipe that closes the banner.
#include <gtest/gtest.h>

#include "social/NotificationCenter.h"
#include "social/popup_PlayerProfile.h"
#include "social/popup_PlayerProfile_internal.h"
#include "social/popup_select_avatar.h"

using namespace vendrix;
namespace pp = vendrix::popup_PlayerProfile;
namespace psa = vendrix::popup_select_avatar;

namespace {

// Two separate steps are checked. The typing filter is mild, so that a name can still be typed
// word by word: it drops a lone space, a fourth space at the end and what goes beyond 20
// characters. getUserName then makes the form that is stored.
TEST(ProfileRules, TheTypingFilterAndTheStoredName) {
    struct Case {
        const char* typed;
        const char* kept;
    } filter[] = {
        {" ", ""},                                         // a lone space
        {"  ", "  "},                                      // two spaces stay
        {"ا ب ج د ", "ا ب ج د"},                           // a fourth space typed at the end
        {"ا ب ج د", "ا ب ج د"},                            // three spaces, none at the end
        {"ا ب ج ", "ا ب ج "},                              // a third trailing space stays
        {"أبتثجحخدذرزسشصضطظعغف", "أبتثجحخدذرزسشصضطظعغف"},  // 20 characters
        {"أبتثجحخدذرزسشصضطظعغفق", "أبتثجحخدذرزسشصضطظعغف"}, // the 21st is cut
        {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrst"},
    };
    // The limit counts characters, not bytes. Twenty Arabic letters take 40 bytes in UTF-8 and
    // still pass whole, and a cut by bytes could split a letter.
    for (const auto& c : filter)
        EXPECT_EQ(pp::filterTyped(c.typed), c.kept) << "'" << c.typed << "'";

    // The stored form loses blanks at both ends, and each inner run of spaces and tabs becomes one
    // space. A name made only of blanks becomes empty.
    EXPECT_EQ(pp::getUserName("  سمير \t  الحلو  "), "سمير الحلو");
    EXPECT_EQ(pp::getUserName(" \n "), "");
    // The no-break space takes two bytes in UTF-8, so a check for single-byte blanks would miss
    // it.
    EXPECT_EQ(pp::getUserName("a\u00a0\u00a0b"), "a b");
}

// The name is tidied before it is compared, so blanks alone or the current name with spaces around
// it are dropped. Length comes next and counts letters: two are too short, three are enough. A
// player still called "ضيف" gets the new name at once, others are asked first.
TEST(ProfileRules, SubmittingANameDependsOnItAndTheCurrentName) {
    using S = pp::Submit;
    struct Case {
        const char* typed;
        const char* current;
        S want;
    } cases[] = {
        {"", "سمير", S::Drop},        {"   ", "سمير", S::Drop},    {" سمير ", "سمير", S::Drop},
        {"سم", "سمير", S::TooShort},  {"ab", "ضيف", S::TooShort},  {"سمي", "سمير", S::Ask},
        {"سمير", "ضيف", S::ApplyNow}, {"علي", "ضيف", S::ApplyNow}, {"ضيف", "ضيف", S::Drop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pp::submitCase(c.typed, c.current), c.want) << c.typed << " / " << c.current;
}

// "guest" looks at the current name and ignores the flag, while "wasguest" goes by the flag,
// whatever the name. An empty mode refuses, just as "never" does.
TEST(ProfileRules, WhoMayRenameByTheRemoteMode) {
    struct Case {
        const char* mode;
        const char* name;
        bool wasGuest, allowed;
    } cases[] = {
        {"always", "سمير", false, true},    {"guest", "ضيف", false, true},
        {"guest", "سمير", true, false},     {"wasguest", "سمير", true, true},
        {"wasguest", "سمير", false, false}, {"wasguest", "ضيف", true, true},
        {"never", "ضيف", true, false},      {"", "ضيف", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pp::nameEditAllowed(c.mode, c.name, c.wasGuest), c.allowed)
            << c.mode << " " << c.name << " " << c.wasGuest;
}

// The wait is given in seconds and put into words. Arabic has separate forms for one, two and a
// few, so 86400 becomes a day without a number, 7200 the dual for two hours, and three days a 3
// with the plural. The flag picks between two wordings of the sentence.
TEST(ProfileRules, TheRenameQuestionsWaitForTheLimitersWindow) {
    EXPECT_EQ(pp::renameWaitNote(86400, false), "(لا يمكنك تغيير الاسم مرة أخرى إلا بعد يوم)");
    EXPECT_EQ(pp::renameWaitNote(86400, true), "( لا يمكنك تغيير الاسم مرة أخرى لمدة يوم )");
    EXPECT_EQ(pp::renameWaitNote(3 * 86400, true), "( لا يمكنك تغيير الاسم مرة أخرى لمدة 3 أيام )");
    EXPECT_EQ(pp::renameWaitNote(7200, false), "(لا يمكنك تغيير الاسم مرة أخرى إلا بعد ساعتين)");
}

// On iOS the reported text is shown as it is. Elsewhere only the first two numbers are kept, so
// "v1.21-release" and "1.21.4" both give 1.21. Text without such a pair, like "121", falls back to
// 1.0, as does a missing version.
TEST(ProfileRules, TheVersionLine) {
    struct Case {
        bool iOS;
        std::optional<std::string> reported;
        const char* line;
    } cases[] = {
        {true, "2.3 (45)", "الإصدار : 2.3 (45)"},
        {true, std::nullopt, "الإصدار : 1.0"},
        {false, "v1.21-release", "الإصدار : 1.21"},
        {false, "1.21.4", "الإصدار : 1.21"},
        {false, "121", "الإصدار : 1.0"},
        {false, "", "الإصدار : 1.0"},
        {false, std::nullopt, "الإصدار : 1.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pp::versionText(c.iOS, c.reported), c.line) << c.reported.value_or("(none)");
}

// The code depends on nothing but the id and the constant, so the same player gets the same code
// each time. It is the last 8 of the digest's 32 bytes, written as 16 hex digits.
TEST(ProfileRules, TheVerificationCodeIsTheEndOfTheDigest) {
    // The digests' last 16 digits as sha256sum gives them for the id followed by the constant.
    EXPECT_EQ(pp::verificationCode("Xk29fQ7ae1LmN0pQ2rSt4uVw6yZ8", "AbCdEf0123456789"),
              "92aaabd12e2a545e");
    EXPECT_EQ(pp::verificationCode("local", "AbCdEf0123456789"), "8a633e3db45049e8");
}

TEST(AvatarPicker, ListsAndTheOpeningSelection) {
    using nlohmann::json;
    // Each whole number becomes a file name with the letter in front, in the order given, so the
    // fifth number, 7, ends up at index 4.
    const auto female = psa::avatarFiles(json::parse("[24, 26, 30, 14, 7, 18, 9]"), 'b');
    ASSERT_EQ(female.size(), 7u);
    EXPECT_EQ(female[4], "b7.png");
    EXPECT_TRUE(psa::avatarFiles(json("not a list"), 'a').empty());
    // Entries that can't name a file, here a string, a fraction and a negative number, are skipped
    // without losing the rest of the list.
    EXPECT_EQ(psa::avatarFiles(json::parse(R"([3, "x", 2.5, -1, 4])"), 'a'),
              (psa::AvatarList{"a3.png", "a4.png"}));

    auto withPhoto = female;
    // The player's own photo is the empty name at the front of both lists, which moves each drawn
    // avatar one place back.
    withPhoto.insert(withPhoto.begin(), "");
    const psa::AvatarList male = {"a1.png", "a3.png"};
    auto malePhoto = male;
    malePhoto.insert(malePhoto.begin(), "");
    struct Case {
        std::optional<std::string> stored;
        bool photo;
        // Positions count from 1: "b7.png" at index 4 is 5, or 6 with the photo in front. Without
        // a stored avatar the photo is selected in both lists if there is one. A name missing from
        // the lists still opens the tab its letter belongs to, with nothing selected.
        psa::Selection want;
    } cases[] = {
        {"b7.png", false, {"female", std::nullopt, 5}},
        {"b7.png", true, {"female", std::nullopt, 6}},
        {"a3.png", false, {"male", 2, std::nullopt}},
        {std::nullopt, true, {"male", 1, 1}},
        {std::nullopt, false, {"male", std::nullopt, std::nullopt}},
        {"b99.png", false, {"female", std::nullopt, std::nullopt}}, // not in the lists
    };
    for (const auto& c : cases) {
        auto s = c.photo ? psa::initialSelection(c.stored, true, malePhoto, withPhoto)
                         : psa::initialSelection(c.stored, false, male, female);
        EXPECT_EQ(s, c.want) << c.stored.value_or("(none)") << " photo " << c.photo;
    }
}

// The finger has to move more than 30 points towards smaller coordinates: 300 to 270 is exactly 30
// and stays open, 269 closes. Moving the other way doesn't close it, however far.
TEST(FriendBanner, ASwipeClosesPast30Points) {
    struct Case {
        double start, end;
        bool closes;
    } cases[] = {{300, 270, false},
                 {300, 269, true},
                 {300, 300, false},
                 {300, 350, false},
                 {300, 100, true}};
    for (const auto& c : cases)
        EXPECT_EQ(NotificationCenter::swipeCloses(c.start, c.end), c.closes)
            << c.start << " -> " << c.end;
}

} // namespace
