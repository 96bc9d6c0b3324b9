#include "core/user_ids.h"

#include <string>

#include "core/comm/comm_datasaver.h"
#include "core_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;

TEST(UserIds, WellFormedIdsOnly) {
    struct Case {
        std::string id;
        bool ok;
    };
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
    EXPECT_EQ(user_ids::storeFileName("u1"), "ud_stateu1");
    EXPECT_EQ(user_ids::storeFileName(""), "ud_statenil");
    EXPECT_EQ(user_ids::storeFileName("a/b"), "");
    EXPECT_EQ(user_ids::picturePath("settings2"), "pics/settings2");
    EXPECT_EQ(user_ids::picturePath("a3.png"), "pics/a3.png");
    for (const char* bad : {"..", ".", ".hidden", "a/b", "", "a\\b", "a b"})
        EXPECT_EQ(user_ids::picturePath(bad), "") << bad;
}

class StoreFolderTest : public CoreTest {};

// A store in a folder keeps its file and previous copy there and nowhere else.
TEST_F(StoreFolderTest, StoreInAFolderStaysThere) {
    {
        DataSaver s("settings2", false, "users");
        s.set("a", 1);
        s.set("a", 2);
    }
    EXPECT_EQ(readDocJson("users/settings2"), json({{"a", 2}}));
    EXPECT_EQ(readDocJson("users/settings2.bak"), json({{"a", 1}}));
    EXPECT_EQ(readDoc("settings2"), "<missing>");
    EXPECT_EQ(DataSaver("settings2", false, "users").get("a"), 2);
    // A folder that is not one plain name gives no file at all.
    DataSaver bad("x", false, "../up");
    EXPECT_FALSE(bad.set("a", 1));
    EXPECT_FALSE(std::filesystem::exists(m_dir.parent_path() / "up"));
}

} // namespace
} // namespace vendrix::test
