// The name check on the device and the reading of the moderation service's answer: the word
// classes with their boundaries, the reduction of a name for the question, the literal filling of
// the prompt, and the verdict of each answer text.
#include <gtest/gtest.h>

#include "backend/LocalModeration.h"
#include "backend/Moderation.h"
#include "core/core_fixture.h"
#include "engine/runtime.h"
#include "engine/timer.h"

using namespace vendrix;
namespace lm = vendrix::LocalModeration;

namespace {

class LocalModerationTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Lists of the data file's structure with words made for the test.
        lm::setWordLists({.strict = {"badword", "شرير"}, .standAlone = {"zz", "قط"}});
    }
    void TearDown() override {
        lm::resetForNewRun();
        CoreTest::TearDown();
    }
};

struct Case {
    const char* name;
    unsigned mask;
    bool found;
};

TEST_F(LocalModerationTest, StrictWordsCountInsideWordsAndAcrossWhatIsSqueezedOut) {
    const Case cases[] = {
        {"badword", lm::All, true},
        {"MyBadWordName", lm::All, true}, // inside a longer word, any case
        {"bad word", lm::All, true},      // across a space
        {"b4a2d-w.o_r d", lm::All, true}, // across digits and punctuation
        {"أنا شرير جدا", lm::All, true},
        {"ش ر ي ر", lm::All, true},
        {"bad wolf", lm::All, false},
        {"badword", lm::StandAlone, false}, // its class not selected
        {"", lm::All, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lm::inappropriateText(std::string(c.name), c.mask), c.found) << c.name;
}

TEST_F(LocalModerationTest, StandAloneWordsCountOnlyBetweenOtherScripts) {
    const Case cases[] = {
        {"zz", lm::StandAlone, true},       // the whole name
        {"zz top", lm::StandAlone, true},   // at the start, before a space
        {"top zz", lm::StandAlone, true},   // at the end
        {"7zz7", lm::StandAlone, true},     // between digits
        {"علىzzهنا", lm::StandAlone, true}, // between letters of the other script
        {"pizzas", lm::StandAlone, false},  // glued to Latin letters on both sides
        {"zzz", lm::StandAlone, false},     // glued on one side
        {"قط", lm::StandAlone, true},
        {"قطة", lm::StandAlone, false},     // an Arabic letter after it
        {"ABCقطDEF", lm::StandAlone, true}, // Latin letters around an Arabic word
        {"مقط", lm::StandAlone, false},
        {"pizza zz", lm::StandAlone, false}, // only the first occurrence is looked at
        {"zz", lm::Strict, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lm::inappropriateText(std::string(c.name), c.mask), c.found) << c.name;
}

TEST_F(LocalModerationTest, AValueThatIsNoTextPassesAndTheShippedListsLoad) {
    EXPECT_FALSE(lm::inappropriateValue(nlohmann::json(42)));
    EXPECT_FALSE(lm::inappropriateValue(nlohmann::json(nullptr)));
    EXPECT_TRUE(lm::inappropriateValue(nlohmann::json("badword")));
    lm::resetForNewRun();
    const auto& lists = lm::wordLists();
    EXPECT_GT(lists.strict.size(), 40u);
    EXPECT_GT(lists.standAlone.size(), 10u);
    EXPECT_TRUE(lists.inappropriate.empty());
    for (const auto& w : lists.strict)
        EXPECT_FALSE(lm::squeezed(w).empty()) << "a strict word that squeezes to nothing: " << w;
    EXPECT_FALSE(lm::inappropriateText(std::string("زبيدة"))) << "a common name";
    EXPECT_FALSE(lm::inappropriateText(std::string("Cassandra")));
}

TEST(ModerationText, TheNameIsReducedToLettersAndSpacesAndFilledInLiterally) {
    EXPECT_EQ(Moderation::reduced("Ali_99 !"), "Ali ");
    EXPECT_EQ(Moderation::reduced("علي 2024"), "علي ");
    EXPECT_EQ(Moderation::reduced("1234-!?."), "") << "a name of digits and punctuation";
    const std::string prompt = "reply Y/N, Is '%s' offensive/sensetive/sexual/hate words?";
    EXPECT_EQ(Moderation::question(prompt, Moderation::reduced("12.34")),
              "reply Y/N, Is '' offensive/sensetive/sexual/hate words?");
    // Other specifiers stay as they stand; every %s is the name.
    EXPECT_EQ(Moderation::question("%d %n %s and %s %", "x"), "%d %n x and x %");
    EXPECT_EQ(Moderation::question("no place", "x"), "no place");
}

TEST(ModerationText, EachAnswerTextHasItsVerdict) {
    struct Answer {
        const char* text;
        bool accepted;
    };
    const Answer answers[] = {
        {"Y", false},
        {"yes.", false},
        {"  y  ", false},
        {"Yes", false},
        {"I apologize, but I cannot", false},
        {"I do not feel comfortable judging", false},
        {"N", true},
        {"no", true},
        {"n.", true},
        {" No . ", true},
        {"maybe", true},
        {"", true},
    };
    for (const auto& a : answers)
        EXPECT_EQ(Moderation::verdictOf(a.text), a.accepted) << '"' << a.text << '"';
}

class ModerationFlow : public test::CoreTest {};

TEST_F(ModerationFlow, UnexpectedAnswersAreLoggedAndAMissingServiceIsNoAcceptance) {
    Moderation::verdictOf("maybe");
    EXPECT_TRUE(loggedContains("Warning: Unexpected moderator response: maybe"));
    // A name the offline check refuses is refused before anything is asked.
    lm::setWordLists({.strict = {"badword"}});
    std::vector<ModerationVerdict> got;
    Moderation::moderateContent("my badword",
                                [&](const ModerationVerdict& v) { got.push_back(v); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].moderated);
    EXPECT_FALSE(got[0].isError);
    // No service in the deployment: the question cannot be asked, which is no acceptance.
    Moderation::moderateContent("Sara", [&](const ModerationVerdict& v) { got.push_back(v); });
    EXPECT_EQ(got.size(), 1u) << "answered later, not inside the call";
    engine::Runtime::get().runVirtualFor(50);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1].isError);
    EXPECT_EQ(got[1].code, "network_error");
    EXPECT_TRUE(Moderation::tryLater(got[1]));
    lm::resetForNewRun();
}

} // namespace
