// The reminder texts on a four-level fixture (regular, fill, group, proverb) with a seeded
// generator: the rotation of a nine-reminder schedule, the page-progress positions, the hint line
// of the level in progress, the masking of sayings, the level after the last one, the template
// filling, and the weights of the general texts over a large sample.
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "board/puzzles.h"
#include "core/services_fixture.h"
#include "engine/clock.h"
#include "social/NotiContent.h"

using namespace vendrix;
using namespace vendrix::NotiContent;
using json = nlohmann::json;

namespace {

// The four levels: only what the texts read of a record.
const json kFixture = json::parse(R"([
  {"id": "r1", "clues": [{"a": "شمس", "q": "تشرق كل صباح وتغيب كل مساء"},
                         {"a": "ماء", "q": "نشربه كل يوم ولا نعيش بدونه"}]},
  {"id": "f1", "type": 3, "clues": [{"a": "شاطئ", "img": "beach.png"}, {"a": "رمال"},
                                    {"a": "بحر"}]},
  {"id": "g1", "type": 4, "clues": [{"a": "ربيع", "q": "فصول السنة"}, {"a": "صيف"},
                                    {"a": "خريف"}, {"a": "شتاء"}]},
  {"id": "p1", "type": 6, "title": "مثل عربي",
   "clues": [{"q": "الصبر مفتاح الفرج"}, {"a": "مفتاح", "q": "أداة نفتح بها القفل"},
             {"a": "الفرج", "q": "زوال الهم والضيق"}]}
])");

// Builds the in-progress form of a level from its record without creating a real puzzle. A field
// missing from the record stays unset, such as the question of "رمال" or the answer of the
// proverb's first clue, because the texts depend on which of them exist. Pictures are not copied,
// and the solved flags are left for the test to set.
LivePuzzle live(const json& record) {
    LivePuzzle p;
    p.type = Puzzle::typeOf(record);
    if (record.contains("title")) p.title = record["title"].get<std::string>();
    for (const auto& c : record["clues"]) {
        LiveClue l;
        if (c.contains("q")) l.question = c["q"].get<std::string>();
        if (c.contains("a")) l.answer = c["a"].get<std::string>();
        p.clues.push_back(l);
    }
    return p;
}

// Gives each test the four fixture levels, a fresh NotiContent and the same random seed, so that
// texts chosen at random repeat from run to run. The level list and NotiContent's state outlive a
// test, which is why TearDown resets both before the base class takes down its services.
class NotiContentTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Levels are counted from 1 while kFixture is indexed from 0: level 1 is kFixture[0] and
        // level 5 is the first one that does not exist.
        std::vector<PuzzleRecord> list(kFixture.begin(), kFixture.end());
        puzzles::setListForTests(list);
        NotiContent::resetForNewRun();
        engine::Clock::get().seed(55);
    }
    void TearDown() override {
        puzzles::resetForTests();
        NotiContent::resetForNewRun();
        ServicesTest::TearDown();
    }
    // Compares whole texts, so it suits only kinds whose templates have no placeholder; a filled
    // template would never equal its entry.
    static bool isOneOf(const std::string& text, NotiMessageKind kind) {
        for (const auto& e : entriesOf(kind))
            if (e.text == text) return true;
        return false;
    }
    // The configuration is reset after the value is put in place so that the next read sees it. A
    // test that changes a setting of NotiContent resets that module as well, after this call.
    void setRemote(const std::string& key, const json& value) {
        remote->setActive(key, value.dump());
        app_configuration::resetForNewRun();
    }
};

TEST_F(NotiContentTest, EveryKindHasItsTemplatesWithTheirWeights) {
    // Weights are relative and need not add up to 100: the picture texts total 90 and the general
    // ones 98.
    const std::map<NotiMessageKind, std::vector<double>> weights = {
        {NotiMessageKind::REGULAR_PUZZLE, {40, 30, 30}},
        {NotiMessageKind::IMAGE_PUZZLE, {30, 30, 30}},
        {NotiMessageKind::FILL_PUZZLE, {50, 50}},
        {NotiMessageKind::GROUP_PUZZLE, {100}},
        {NotiMessageKind::COMPLETE_PUZZLE, {100}},
        {NotiMessageKind::PAGE_PROGRESS_10, {100}},
        {NotiMessageKind::PAGE_PROGRESS_9, {100}},
        {NotiMessageKind::PAGE_PROGRESS_8, {100}},
        {NotiMessageKind::GENERAL_MSG, {50, 35, 8, 5}},
        {NotiMessageKind::CURRENT_PUZZLE_IMAGE, {100}},
        {NotiMessageKind::CURRENT_PUZZLE_FILL, {100}},
        {NotiMessageKind::CURRENT_PUZZLE_GROUP, {100}},
        {NotiMessageKind::CURRENT_PUZZLE_COMPLETE, {100}},
    };
    // The letters after each percent sign, in order of appearance. A kind missing here must have
    // no placeholder at all, so a percent sign added to one of its texts fails the test.
    const std::map<NotiMessageKind, std::string> placeholders = {
        {NotiMessageKind::REGULAR_PUZZLE, "s"},
        {NotiMessageKind::GROUP_PUZZLE, "ds"},
        {NotiMessageKind::COMPLETE_PUZZLE, "ss"},
        {NotiMessageKind::CURRENT_PUZZLE_IMAGE, "s"},
        {NotiMessageKind::CURRENT_PUZZLE_FILL, "s"},
        {NotiMessageKind::CURRENT_PUZZLE_GROUP, "s"},
        {NotiMessageKind::CURRENT_PUZZLE_COMPLETE, "ss"}};
    for (const auto& [kind, want] : weights) {
        SCOPED_TRACE(std::string(nameOf(kind)));
        const auto& entries = entriesOf(kind);
        ASSERT_EQ(entries.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(entries[i].weight, want[i]);
            std::string marks;
            const std::string& t = entries[i].text;
            // Written as k + 1 < size so that an empty text does not wrap the unsigned size
            // around, and t[k + 1] stays inside the string.
            for (size_t k = 0; k + 1 < t.size(); ++k)
                if (t[k] == '%') marks += t[k + 1];
            auto it = placeholders.find(kind);
            EXPECT_EQ(marks, it == placeholders.end() ? "" : it->second) << t;
        }
    }
    EXPECT_EQ(entriesOf(NotiMessageKind::COMPLETE_PUZZLE)[0].text, "%s 📜: %s");
    EXPECT_EQ(entriesOf(NotiMessageKind::CURRENT_PUZZLE_COMPLETE)[0].text, "%s: %s");
    for (const auto& e : entriesOf(NotiMessageKind::FILL_PUZZLE))
        EXPECT_NE(e.text.find("بلمفتش"), std::string::npos) << e.text;
}

TEST_F(NotiContentTest, NineRemindersFollowTheRotation) {
    const LivePuzzle regular = live(kFixture[0]);
    // The level in progress, its number and the number of the next level. The fixture list has no
    // level 9, which does no harm: the questions come from the live puzzle, and 9 only selects the
    // page-progress text and the reported levelId.
    Context ctx{&regular, 9, 10};
    std::vector<std::string> types;
    int position = 0;
    for (int k = 0; k < 9; ++k) {
        // The rotation's place is returned, not remembered for the caller, so it has to be handed
        // to the next call; otherwise every reminder would have the type of the first.
        auto [content, at] = nextRotated(position, ctx);
        position = at;
        types.push_back(std::string(toString(content.type)));
        if (content.type == NotiContentType::QUESTION) {
            EXPECT_EQ(content.levelId, 9);
            ASSERT_TRUE(content.questionId);
            EXPECT_NE(content.message.find("\n- "), std::string::npos) << content.message;
        }
        if (content.type == NotiContentType::PAGE_PROGRESS) {
            EXPECT_TRUE(isOneOf(content.message, NotiMessageKind::PAGE_PROGRESS_9));
        }
    }
    EXPECT_EQ(types,
              (std::vector<std::string>{"general", "question", "question", "progress", "general",
                                        "question", "general", "question", "question"}));

    // A map naming no builder, or a type the level cannot fill, still moves on.
    setRemote("NotiContentMap", json::array({"bonus", "progress"}));
    NotiContent::resetForNewRun();
    Context early{&regular, 3, 4};
    auto [first, p1] = nextRotated(0, early);
    auto [second, p2] = nextRotated(p1, early);
    auto [third, p3] = nextRotated(p2, early);
    EXPECT_EQ(first.type, NotiContentType::GENERAL);
    EXPECT_EQ(second.type, NotiContentType::GENERAL) << "position 3 of a page has no progress text";
    // The place moves on even when a slot falls back to a general text, and wraps at the end of
    // the map: with two entries the calls return 1, 2 and then 1 again.
    EXPECT_EQ((std::vector<int>{p1, p2, p3}), (std::vector<int>{1, 2, 1}));
}

TEST_F(NotiContentTest, PageProgressByPositionOnThePage) {
    // Pages hold ten levels and the place is counted from 1. Level 18 is the eighth of the second
    // page, and level 20 its tenth, where a plain remainder would give 0.
    const std::map<int, std::optional<NotiMessageKind>> cases = {
        {1, {}},
        {2, {}},
        {5, {}},
        {7, {}},
        {8, NotiMessageKind::PAGE_PROGRESS_8},
        {9, NotiMessageKind::PAGE_PROGRESS_9},
        {10, NotiMessageKind::PAGE_PROGRESS_10},
        {11, {}},
        {18, NotiMessageKind::PAGE_PROGRESS_8},
        {20, NotiMessageKind::PAGE_PROGRESS_10}};
    for (const auto& [index, kind] : cases) {
        SCOPED_TRACE(index);
        Context ctx{nullptr, index, index + 1};
        auto c = pageProgress(ctx);
        // Must stop the test on a mismatch, since c is dereferenced below whenever a kind is
        // expected.
        ASSERT_EQ(c.has_value(), kind.has_value());
        // The same context is asked in two ways: pageProgress answers with nothing when the place
        // has no text, while contentOf has to fill the slot and turns to a general one.
        Content slot = contentOf(NotiContentType::PAGE_PROGRESS, ctx);
        if (kind) {
            EXPECT_TRUE(isOneOf(c->message, *kind));
            EXPECT_EQ(c->levelId, index);
            EXPECT_EQ(slot.type, NotiContentType::PAGE_PROGRESS);
        } else {
            EXPECT_EQ(slot.type, NotiContentType::GENERAL);
            EXPECT_TRUE(isOneOf(slot.message, NotiMessageKind::GENERAL_MSG));
        }
    }
    EXPECT_FALSE(pageProgress(Context{nullptr, std::nullopt, 1})) << "no level reported yet";
}

TEST_F(NotiContentTest, TheLevelInProgressHintsAtAnOpenAnswer) {
    struct Case {
        const char* what;
        size_t level;
        std::vector<bool> solved;
        std::string hintLine; // "" for no line
        std::optional<std::string> questionId;
    };
    // Where a hint is expected, exactly one answer is left open, so the random choice has a single
    // outcome. In the fill row the first two are solved and "بحر" remains, shown as its first two
    // letters; the group row shows only one letter of "شتاء".
    const Case cases[] = {
        // Two letters for a fill level, of an answer still open.
        {"fill", 1, {true, true, false}, "\n- بحــ  🤔", "بحر"},
        // A regular level with every question solved but an answer without one still open.
        {"regular, last answer has no question", 0, {true, true}, "", std::nullopt},
        {"group", 2, {true, true, true, false}, "\n- شــ  🤔", "شتاء"},
        // A proverb shows no letters and names no answer.
        {"proverb", 3, {false, false, false}, "", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        LivePuzzle p = live(kFixture[k.level]);
        for (size_t i = 0; i < k.solved.size(); ++i)
            p.clues[i].solved = k.solved[i];
        if (std::string(k.what).starts_with("regular")) {
            // The answer left sits in a clue without a question.
            p.clues.push_back({std::nullopt, "قمر", std::nullopt, false});
        }
        auto [text, hint] = currentLevelText(p);
        // The clue added above changes what this row should produce, so it is checked here and
        // skips the comparisons with the row's own fields.
        if (std::string(k.what).starts_with("regular")) {
            EXPECT_EQ(hint, "قمر");
            EXPECT_TRUE(text.ends_with("\n- قــ  🤔")) << text;
            continue;
        }
        EXPECT_EQ(hint, k.questionId);
        if (k.hintLine.empty())
            EXPECT_EQ(text.find("\n- "), std::string::npos) << text;
        else
            EXPECT_TRUE(text.ends_with(k.hintLine)) << text;
    }
    // A question reminder of the proverb carries no questionId.
    const LivePuzzle proverb = live(kFixture[3]);
    // With a live level present the question is about that level, so levelId is 4 and not the next
    // level's 5.
    auto q = question(Context{&proverb, 4, 5});
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->questionId);
    EXPECT_EQ(q->levelId, 4);
}

TEST_F(NotiContentTest, SayingsHideTheirAnswersOneUnderscorePerCharacter) {
    // Both words have five letters and become five underscores. In UTF-8 each of these letters
    // takes two bytes, so counting bytes would give ten.
    EXPECT_EQ(maskText("الصبر مفتاح الفرج", {"مفتاح", "الفرج"}, false), "الصبر _____ _____");
    EXPECT_EQ(maskText("الصبر مفتاح الفرج", {"الفرج", "مفتاح"}, true), "الصبر مفتاح _____")
        << "the answer met first in the text stays, whatever the clue order";
    EXPECT_EQ(maskText("من جد وجد ومن زرع حصد", {"جد", "حصد"}, false), "من __ و__ ومن زرع ___")
        << "every occurrence, also inside a word";
    EXPECT_EQ(maskText("نص", {"غائب"}, true), "نص");

    // The next-level text of the proverb: its title and both answers hidden.
    const std::string next = nextLevelText(kFixture[3]);
    EXPECT_EQ(next, "مثل عربي 📜: الصبر _____ _____");

    // The current-level text keeps the second word in about a quarter of the texts.
    const LivePuzzle proverb = live(kFixture[3]);
    // With 4000 texts and a chance of one quarter, the share strays by about 0.007 on average, so
    // the margin of 0.03 leaves room for another seed yet still notices a changed chance.
    int kept = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        auto [text, hint] = currentLevelText(proverb);
        EXPECT_FALSE(hint);
        if (text == "مثل عربي: الصبر مفتاح _____")
            ++kept;
        else
            EXPECT_EQ(text, "مثل عربي: الصبر _____ _____");
    }
    EXPECT_NEAR(static_cast<double>(kept) / n, 0.25, 0.03);

    // A saying without any title reads as its text alone.
    json untitled = kFixture[3];
    untitled.erase("title");
    // The empty title would leave a space in front of the scroll sign; the expected text shows
    // that it is trimmed.
    EXPECT_EQ(nextLevelText(untitled), "📜: الصبر _____ _____");
    LivePuzzle bare = live(untitled);
    // Repeated because the masking varies from call to call. Both variants begin with the same
    // unmasked word, so a leftover ": " from the empty title would show in either.
    for (int i = 0; i < 20; ++i) {
        auto [text, hint] = currentLevelText(bare);
        EXPECT_TRUE(text.starts_with("الصبر")) << text;
    }
}

TEST_F(NotiContentTest, NextLevelTeasersByKindAndGeneralAfterTheLast) {
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        // Without a live puzzle the question teases the next level, so levelId is the third field,
        // and there is no questionId because no open answer is being hinted at.
        auto q = question(Context{nullptr, level - 1, level});
        ASSERT_TRUE(q);
        EXPECT_EQ(q->type, NotiContentType::QUESTION);
        EXPECT_EQ(q->levelId, level);
        EXPECT_FALSE(q->questionId);
    }
    const std::string group = nextLevelText(kFixture[2]);
    // The 4 is the number of answers in the group, and the quoted words are the question of its
    // first clue.
    EXPECT_NE(group.find("4 من «فصول السنة»"), std::string::npos) << group;
    const std::string regular = nextLevelText(kFixture[0]);
    // The regular level has two questions and either may be picked, so both are accepted.
    EXPECT_TRUE(regular.find("تشرق كل صباح وتغيب كل مساء") != std::string::npos ||
                regular.find("نشربه كل يوم ولا نعيش بدونه") != std::string::npos)
        << regular;
    EXPECT_TRUE(isOneOf(nextLevelText(kFixture[1]), NotiMessageKind::FILL_PUZZLE));

    // Every level solved and none in progress: question slots go general.
    EXPECT_FALSE(question(Context{nullptr, 4, 5}));
    Content c = contentOf(NotiContentType::QUESTION, Context{nullptr, 4, 5});
    EXPECT_EQ(c.type, NotiContentType::GENERAL);
    EXPECT_FALSE(c.levelId);
}

TEST_F(NotiContentTest, TemplatesAreFilledLiterally) {
    // Values are used in order, whichever of the two letters follows the percent sign.
    EXPECT_EQ(fill("أ %s ب %d ج", {"س", "7"}), "أ س ب 7 ج");
    EXPECT_EQ(fill("%s", {"%d %s %n"}), "%d %s %n") << "a value is never read as a template";
    // A doubled percent sign is no escape: the first one stays as it is and the "%s" after it is
    // filled, giving "%v". Unknown letters and a percent sign at the very end stay untouched.
    EXPECT_EQ(fill("%x %%s 100%", {"v"}), "%x %v 100%");
    // The empty value would leave two spaces in a row; they are reduced to one.
    EXPECT_EQ(fill("صور مرحلة %s ما زالت", {""}), "صور مرحلة ما زالت");
    // A placeholder without a value counts as empty, and the space it leaves at the end is
    // trimmed.
    EXPECT_EQ(fill("%s و %s", {"أ"}), "أ و");
}

TEST_F(NotiContentTest, GeneralTextsFollowTheirWeights) {
    const auto& entries = entriesOf(NotiMessageKind::GENERAL_MSG);
    ASSERT_EQ(entries.size(), 4u);
    std::map<std::string, int> seen;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        ++seen[general().message];
    // The shares are taken of 98, not 100, so the first text is expected in about 51 percent of
    // the draws and the last in about 5.
    const double total = 50 + 35 + 8 + 5;
    const double want[] = {50 / total, 35 / total, 8 / total, 5 / total};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(static_cast<double>(seen[entries[i].text]) / n, want[i], 0.01)
            << entries[i].text;
    // The loop above has created an entry for each known text, even one never drawn, so a size of
    // 4 proves that no other text appeared.
    EXPECT_EQ(seen.size(), 4u);

    // The walk itself: the first entry whose running sum reaches r.
    const Entries three = {{"a", 1}, {"b", 2}, {"c", 3}};
    // The running sums are 1, 3 and 6. An r equal to a sum still belongs to that entry, so 1 picks
    // the first and 1.5 the second; 5.99 falls to the third. An empty list gives no index.
    EXPECT_EQ(pickIndex(three, 0), 0u);
    EXPECT_EQ(pickIndex(three, 1), 0u);
    EXPECT_EQ(pickIndex(three, 1.5), 1u);
    EXPECT_EQ(pickIndex(three, 5.99), 2u);
    EXPECT_FALSE(pickIndex({}, 0));
}

} // namespace
