/*
 * Checks which user ids are accepted and which file names are made from them, above all that no id
 * or picture name can lead out of its folder.
 */
#include "core/user_ids.h"

#include <string>

#include <gtest/gtest.h>

namespace vendrix::test {
namespace {

TEST(UserIds, WellFormedIdsOnly) {
    struct Case {
        std::string id;
        bool ok;
    };
    // The length limit is tried on both sides, 128 and 129. The id with a zero byte is built with
    // its length of 3, or it would end at "a".
    const Case cases[] = {
        {"local", true},
        {"Xq3Zt8KmP0aB1cD2eF3gH4iJ5kL6", true}, // an account service id
        {"a_b-c", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {"..", false},
        {"a/b", false},
        {"../settings2", false},
        {"a\\b", false},
        {"a.b", false},
        {"a b", false},
        {"a?x=1", false},
        {"a#b", false},
        {"a%2Fb", false},
        {std::string("a\0b", 3), false},
        {"ضيف", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(user_ids::isWellFormed(c.id), c.ok) << c.id;
}

TEST(UserIds, FileNamesOfAnId) {
    // An empty id gets the "nil" name, but a malformed one gets an empty string. Picture names may
    // contain a dot, which ids may not, though not as their first character.
    EXPECT_EQ(user_ids::storeFileName("u1"), "ud_stateu1");
    EXPECT_EQ(user_ids::storeFileName(""), "ud_statenil");
    EXPECT_EQ(user_ids::storeFileName("a/b"), "");
    EXPECT_EQ(user_ids::picturePath("settings2"), "pics/settings2");
    EXPECT_EQ(user_ids::picturePath("a3.png"), "pics/a3.png");
    for (const char* bad : {"..", ".", ".hidden", "a/b", "", "a\\b", "a b"})
        EXPECT_EQ(user_ids::picturePath(bad), "") << bad;
}

} // namespace
} // namespace vendrix::test
