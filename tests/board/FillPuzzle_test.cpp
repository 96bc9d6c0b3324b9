/*
 * Checks the model of one word-search level: building it from a JSON record, matching a drag of
 * cells to an answer, and keeping progress in a stats file. Most tests take a level from build,
 * which runs FillPuzzle::create on the fixture or on a small record of their own, and name cells
 * by running number through cells. Tests that build a level first declare a TempDocs, which holds
 * the stats file and the remote values. The saver is shared by the puzzles, so a test that writes
 * the file by hand or plays a new run must call reloadSaver before it builds again.
 */
#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "core/stringUtils.h"
#include "test_docs.h"

using namespace vendrix;
using vendrix::testing_support::TempDocs;

namespace {

// 4 x 5 grid:
//   row 1:  إ  .  س  ل  س        (إبل down column 1, سلس along row 1)
//   row 2:  ب  قَ  س  ل  م        (سلم along row 2, قَمَر down and right)
//   row 3:  ل  مَ  ر  ر  ب        (رب at 14, 15)
//   row 4:  س  د  ع  ا  ل        (the two-word answer "سد عال")
PuzzleRecord fixture() {
    // The numbers in "p" follow the answer's letters one by one and count cells from 1 along the
    // rows. "سد عال" has five of them because its space takes no cell. The last entry has no
    // question, so it becomes the second answer of card 5 and not a sixth card.
    return nlohmann::json::parse(R"({
      "id": "t1", "rows": 4, "cols": 5, "clues": [
        {"q": "سفن الصحراء", "a": "إبل", "p": [1, 6, 11]},
        {"q": "بناء عالٍ يحجز الماء", "a": "سد عال", "p": [16, 17, 18, 19, 20]},
        {"q": "سهل لين", "a": "سلس", "p": [3, 4, 5]},
        {"q": "نصعد عليه", "a": "سلم", "p": [8, 9, 10]},
        {"q": "ينير الليل", "a": "قَمَر", "p": [7, 12, 13]},
        {"a": "رب", "p": [14, 15]}]})");
}

// The width must be that of the grid under test: number 5 is row 1, column 5 in the fixture but
// row 2, column 1 in a grid four cells wide. That is why tests on the smaller records pass 4.
Word cells(std::initializer_list<int> idx, int cols = 5) {
    Word w;
    for (int i : idx)
        w.push_back(indexToCell(i, cols));
    return w;
}

// Google Test's fatal assertions need a function that returns void, so a refused record is
// reported with its error here and the caller receives a null pointer.
std::unique_ptr<FillPuzzle> build(const PuzzleRecord& r = fixture(), bool replay = false) {
    auto res = FillPuzzle::create(r, replay);
    EXPECT_TRUE(res.puzzle) << res.error;
    return std::move(res.puzzle);
}

} // namespace

TEST(LetterUnits, DiacriticsJoinTheirLetterAndSpacesDrop) {
    using stringUtils::strLen, stringUtils::strToArr;
    EXPECT_EQ(strToArr("كَتَب"), (std::vector<std::string>{"كَ", "تَ", "ب"}));
    // With true as the second argument a space is kept as a unit of its own; without it, it is
    // dropped.
    EXPECT_EQ(strToArr("كَ تَب", true), (std::vector<std::string>{"كَ", " ", "تَ", "ب"}));
    EXPECT_EQ(strToArr("شَّ"), (std::vector<std::string>{"شَّ"})); // shadda + fatha
    // Lengths count units that fill a cell: two letters and three letters make 5, with nothing for
    // the space.
    EXPECT_EQ(strLen("سد عال"), 5u);
    EXPECT_EQ(strLen(""), 0u);
    EXPECT_EQ(strLen("   "), 0u);
}

TEST(FillPuzzle, NormalisationDropsSpacesAndBaresAlefOnly) {
    EXPECT_EQ(FillPuzzle::normalize("إبل"), "ابل");
    EXPECT_EQ(FillPuzzle::normalize("أ آ إ"), "ااا");
    EXPECT_EQ(FillPuzzle::normalize("سد عال"), "سدعال");
    // Alef maqsura, ta marbuta, hamza on waw/ya and diacritics stay as they are.
    EXPECT_EQ(FillPuzzle::normalize("مصطفى"), "مصطفى");
    EXPECT_EQ(FillPuzzle::normalize("ساعة"), "ساعة");
    EXPECT_EQ(FillPuzzle::normalize("مؤمن"), "مؤمن");
    EXPECT_EQ(FillPuzzle::normalize("قَمَر"), "قَمَر");
}

TEST(FillPuzzle, BuildsLettersCardsAndMaps) {
    TempDocs docs;
    auto p = build();
    // The grid keeps letters as they are written, with hamza and diacritics; the bare form serves
    // for lookups. A cell that no answer covers gives nullopt instead of an empty string.
    EXPECT_EQ(p->getLetterAtIndex(1), "إ");
    EXPECT_EQ(p->getLetterAtIndex(7), "قَ");
    EXPECT_EQ(p->getLetterAtIndex(2), std::nullopt);
    EXPECT_EQ(p->answers.size(), 6u);
    // spaceWords leads from the normalised form back to the written one. سلس is the same in both
    // forms and so gets no entry.
    EXPECT_EQ(p->spaceWords.at("ابل"), "إبل");
    EXPECT_EQ(p->spaceWords.at("سدعال"), "سد عال");
    EXPECT_EQ(p->spaceWords.count("سلس"), 0u);
    // The three numbers count from 1: the card, the answer's place on that card, and its running
    // number in the level. رب is the second answer of card 5 and the sixth of the level.
    EXPECT_EQ(p->answerToClueIndex.at("رب"), (ClueIndex{5, 2, 6}));
    EXPECT_EQ(p->clueToAnswers.at(5), (std::vector<std::string>{"قَمَر", "رب"}));
    EXPECT_TRUE(p->isAvailable({1, 1}));
    EXPECT_FALSE(p->isAvailable({1, 2})); // no letter
    // Rows and columns start at 1, so row 0 lies outside the grid and is answered with false.
    EXPECT_FALSE(p->isAvailable({0, 1}));

    // question, answer-only, answer-only, picture: card 1 with answers 1-3, card 2 with answer 1
    auto cards = build(nlohmann::json::parse(R"({"id": "t2", "rows": 3, "cols": 4, "clues": [
        {"q": "س", "a": "اب", "p": [1, 2]}, {"a": "تث", "p": [3, 4]}, {"a": "جح", "p": [5, 6]},
        {"img": "cat.png", "a": "قط", "p": [7, 8]}]})"));
    // Entries without a question keep joining the card before them, and a picture opens a new card
    // just as a question does. The running number goes on across cards, hence 4 for the first
    // answer of card 2.
    EXPECT_EQ(cards->answerToClueIndex.at("جح"), (ClueIndex{1, 3, 3}));
    EXPECT_EQ(cards->answerToClueIndex.at("قط"), (ClueIndex{2, 1, 4}));
}

TEST(FillPuzzle, MatchingInDragOrderAgainstCells) {
    TempDocs docs;
    auto p = build();
    struct Case {
        const char* name;
        Word drag;
        bool match;
        Word ordered;
    };
    // A drag has to spell the answer and cover its own cells. Cells 8, 9, 3 spell سلس but belong
    // elsewhere, and 11, 6, 1 are the right cells but spell إبل backwards. The palindrome passes
    // both checks from either end, and its cells come back in the record's order, 3, 4, 5.
    const Case cases[] = {
        {"hamza answer over its cells", cells({1, 6, 11}), true, cells({1, 6, 11})},
        {"two-word answer over its cells", cells({16, 17, 18, 19, 20}), true,
         cells({16, 17, 18, 19, 20})},
        {"palindrome dragged backwards", cells({5, 4, 3}), true, cells({3, 4, 5})},
        {"diacritics take part", cells({7, 12, 13}), true, cells({7, 12, 13})},
        {"same letters over other cells", cells({8, 9, 3}), false, {}},
        {"a subset of the cells", cells({1, 6}), false, {}},
        {"a superset of the cells", cells({1, 6, 11, 16}), false, {}},
        {"the answer's cells in the wrong order", cells({11, 6, 1}), false, {}},
        {"nothing", {}, false, {}},
    };
    for (const auto& c : cases) {
        auto m = p->isWord(c.drag);
        EXPECT_EQ(m.has_value(), c.match) << c.name;
        if (m && c.match) {
            EXPECT_EQ(m->cells, c.ordered) << c.name;
            EXPECT_TRUE(m->inTurn) << c.name;
        }
    }
    // Joining cells gives letters only, so the text of a two-word answer has no space and must be
    // compared in normalised form.
    EXPECT_EQ(p->cellsToWord(cells({16, 17, 18})), "سدع");
    // The lookup takes the written form, as here, as well as the normalised one, as in the next
    // line.
    EXPECT_EQ(p->getAnswersCells("سد عال"), cells({16, 17, 18, 19, 20}));
    EXPECT_EQ(p->getAnswersCells("ابل"), cells({1, 6, 11}));
    EXPECT_EQ(p->wordCellsToClueIndex(cells({3, 4, 5})), (ClueIndex{3, 1, 3}));
}

TEST(FillPuzzle, FindingAnswersAndADragOverAFoundAnswer) {
    TempDocs docs;
    auto p = build();
    auto found = p->addFoundWord(cells({1, 6, 11}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->answer, "إبل");
    EXPECT_EQ(found->card, 1);
    EXPECT_EQ(found->answerNumber, 1);
    // The file lists found answers under the level's id by running number from 1, not by text or
    // cells.
    EXPECT_EQ(docs.readJson(FillPuzzle::kStatsFile)["foundwords"]["t1"], nlohmann::json({1}));

    // The found cells leave every path; a drag over them still spells the answer but recording
    // it again does nothing.
    EXPECT_FALSE(p->isAvailable({1, 1}));
    EXPECT_TRUE(p->isWord(cells({1, 6, 11})));
    EXPECT_FALSE(p->addFoundWord(cells({1, 6, 11})));
    EXPECT_EQ(p->FoundAnswersCount(), 1);
    // Cells that do not spell an answer in its order are never recorded.
    EXPECT_FALSE(p->addFoundWord(cells({5, 4, 3, 8})));

    auto two = p->addFoundWord(cells({16, 17, 18, 19, 20}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->answer, "سد عال");
    // Answers 1 and 2 are found by now, so the first one left in record order is سلس.
    EXPECT_EQ(p->getUnfoundWord(), cells({3, 4, 5}));
    EXPECT_FALSE(p->finished());
    p->solve();
    EXPECT_TRUE(p->finished());
}

TEST(FillPuzzle, OrderedCardRefusesAnAnswerOutOfTurn) {
    TempDocs docs;
    auto p = build(nlohmann::json::parse(R"({"id": "t3", "rows": 3, "cols": 4, "byOrder": true,
        "clues": [{"q": "س", "a": "اب", "p": [1, 2]}, {"a": "تث", "p": [3, 4]},
                  {"a": "جح", "p": [5, 6]}]})"),
                   false);
    // The first answer has to be found before the check below, so that the second is the one in
    // turn and the third is early.
    ASSERT_TRUE(p->addFoundWord(cells({1, 2}, 4)));
    auto m = p->isWord(cells({5, 6}, 4));
    ASSERT_TRUE(m);
    // An early answer is still reported as a match, with inTurn false, so a caller must look at
    // that flag as well. isWord itself records nothing, and the file keeps only answer 1.
    EXPECT_FALSE(m->inTurn);
    EXPECT_EQ(m->answerNumber, 3);
    EXPECT_EQ(m->clue, (ClueIndex{1, 3, 3}));
    EXPECT_EQ(docs.readJson(FillPuzzle::kStatsFile)["foundwords"]["t3"], nlohmann::json({1}));
    ASSERT_TRUE(p->addFoundWord(cells({3, 4}, 4)));
    EXPECT_TRUE(p->isWord(cells({5, 6}, 4))->inTurn);
}

TEST(FillPuzzle, RevealedLettersBelongToTheCard) {
    TempDocs docs;
    auto p = build();
    // Card 5: current answer قَمَر; finding its second answer keeps the count on the first.
    EXPECT_TRUE(p->exposeNext(5));
    // Each call reveals one more letter of the card's current answer; after two calls the cells
    // are 7 and 12, out of 7, 12, 13.
    EXPECT_TRUE(p->exposeNext(5));
    ASSERT_TRUE(p->addFoundWord(cells({14, 15})));
    EXPECT_EQ(p->clueExposed[5], 2);
    // The first half of the pair tells whether the whole answer is revealed: two letters out of
    // three give false.
    EXPECT_EQ(p->getExposed(5), std::make_pair(false, cells({7, 12})));
    // Counts are stored by card in an array that starts at 0, so card 5 is the fifth number.
    EXPECT_EQ(docs.readJson(FillPuzzle::kStatsFile)["exposeLetCount"]["t1"],
              nlohmann::json({0, 0, 0, 0, 2, 0}));
    // Finding the current answer resets the count and drops the entry.
    ASSERT_TRUE(p->addFoundWord(cells({7, 12, 13})));
    EXPECT_EQ(p->clueExposed[5], 0);
    EXPECT_FALSE(docs.readJson(FillPuzzle::kStatsFile)["exposeLetCount"].contains("t1"));
    EXPECT_EQ(p->getExposed(5), std::make_pair(false, Word{}));
    // Both answers of card 5 are found, so there is no current answer left to reveal a letter of.
    EXPECT_FALSE(p->exposeNext(5));

    // A two-letter current answer: true, true, false, then fully revealed.
    auto q = build(nlohmann::json::parse(R"({"id": "t4", "rows": 3, "cols": 4, "clues": [
        {"q": "س", "a": "اب", "p": [1, 2]}]})"));
    EXPECT_TRUE(q->exposeNext(1));
    EXPECT_TRUE(q->exposeNext(1));
    EXPECT_FALSE(q->exposeNext(1));
    // Once both letters are revealed the flag turns true, and the cells are still returned.
    EXPECT_EQ(q->getExposed(1), std::make_pair(true, cells({1, 2}, 4)));
}

TEST(FillPuzzle, PaintedAnswerKeepsItsEntryUntilFound) {
    TempDocs docs;
    auto p = build();
    // Positions count letters within the answer from 1, and the odd order shows that the painting
    // order is kept.
    for (int pos : {3, 1, 2, 4, 5})
        p->paintLetter("سد عال", pos, 7);
    // Every letter is painted; the entry stays so a restart loses nothing.
    auto stored = docs.readJson(FillPuzzle::kStatsFile)["puzzlePaintState"]["t1"];
    // An entry holds the colour first, then the painted positions, under the answer as it is
    // written, with its space.
    EXPECT_EQ(stored, nlohmann::json::parse(R"({"سد عال": [7, [3, 1, 2, 4, 5]]})"));
    auto again = build();
    auto painted = again->getPainted("سد عال");
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->first, 7);
    // Position 3 of the answer is cell 18, position 1 is cell 16 and position 2 is cell 17; the
    // order is still that of the painting.
    EXPECT_EQ(painted->second, cells({18, 16, 17, 19, 20}));
    EXPECT_FALSE(again->finished()); // painting never records an answer as found
    // Found: the entry goes.
    ASSERT_TRUE(again->addFoundWord(cells({16, 17, 18, 19, 20})));
    EXPECT_FALSE(again->getPainted("سد عال"));
    EXPECT_FALSE(docs.readJson(FillPuzzle::kStatsFile)["puzzlePaintState"].contains("t1"));
}

TEST(FillPuzzle, LevelInProgressIsSavedAndRestored) {
    TempDocs docs;
    {
        // The block ends the first puzzle's life, so what is checked after the reload can only
        // come from the file.
        auto p = build();
        p->setStartColorIndex(4);
        p->addFoundWord(cells({3, 4, 5}));
        p->addFoundWord(cells({1, 6, 11}));
        p->exposeNext(5);
        p->paintLetter("سلم", 2, 3);
        p->setLenExposed(true);
    }
    auto file = docs.readJson(FillPuzzle::kStatsFile);
    // The found answers are stored in the order they were found, 3 before 1, and the restored list
    // below has to keep it.
    EXPECT_EQ(file, nlohmann::json::parse(R"({
        "foundwords": {"t1": [3, 1]}, "startColor": {"t1": 4},
        "exposeLetCount": {"t1": [0, 0, 0, 0, 1, 0]},
        "puzzlePaintState": {"t1": {"سلم": [3, [2]]}}, "lenExposed": {"t1": true}})"));

    FillPuzzle::reloadSaver(); // a new run
    auto p = build();
    EXPECT_EQ(p->foundWords, (std::vector<Word>{cells({3, 4, 5}), cells({1, 6, 11})}));
    EXPECT_FALSE(p->isAvailable({1, 3}));
    EXPECT_EQ(p->clueExposed[5], 1);
    // Position 2 of سلم, which lies on 8, 9, 10, is cell 9.
    EXPECT_EQ(p->getPainted("سلم")->second, cells({9}));
    EXPECT_TRUE(p->isLenExposed());
    EXPECT_EQ(p->getStartColorIndex(), 4);

    // A win forgets progress, revealed and painted letters; colours and lengths stay.
    p->resetStatus();
    // Reading the file again shows that the reset was written out and did not only change memory.
    FillPuzzle::reloadSaver();
    auto replay = build();
    EXPECT_EQ(replay->FoundAnswersCount(), 0);
    EXPECT_TRUE(replay->clueExposed.empty());
    EXPECT_TRUE(replay->cluePaint.empty());
    EXPECT_EQ(replay->getStartColorIndex(), 4);
    EXPECT_TRUE(replay->isLenExposed());
    replay->setLenExposed(false);
    // Switching the lengths off removes the level's entry; no false is stored.
    EXPECT_FALSE(docs.readJson(FillPuzzle::kStatsFile)["lenExposed"].contains("t1"));
}

TEST(FillPuzzle, BadSavedStateIsSkipped) {
    struct Case {
        const char* name;
        std::string file;
        int found;
    };
    // In the first case 2 and 3 are the two that count: 9 is past the six answers, 0 is below the
    // first, the second 2 is a repeat and "x" is no number. In the other cases the damaged part is
    // ignored and the level still opens, with nothing found.
    const Case cases[] = {
        {"positions past the answers and repeated ones",
         R"({"foundwords": {"t1": [2, 9, 0, 2, "x", 3]}})", 2},
        {"a level entry of the wrong kind", R"({"foundwords": {"t1": "all"}})", 0},
        {"a torn file", R"({"foundwords": {"t1": [1,)", 0},
        {"not an object", R"([1, 2])", 0},
        // Never read as its low 32 bits (answer 2) nor as a wrapped 64-bit one (answer 1).
        {"a position past the range of an int", R"({"foundwords": {"t1": [4294967298]}})", 0},
        {"a position past every 64-bit integer",
         R"({"foundwords": {"t1": [18446744073709551617, 18446744073709551615]}})", 0},
    };
    for (const auto& c : cases) {
        TempDocs docs;
        docs.write(FillPuzzle::kStatsFile, c.file);
        // The file has to be written before the saver is read again, or the puzzle would be built
        // from what the saver already held.
        FillPuzzle::reloadSaver();
        auto p = build();
        EXPECT_EQ(p->FoundAnswersCount(), c.found) << c.name;
        EXPECT_FALSE(p->finished()) << c.name;
    }
}

TEST(FillPuzzle, RefusingOtherCardsAnswersFollowsTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        // A null means that this source says nothing. For bo the key is then left out of the
        // record altogether.
        nlohmann::json block, notBlock, types, bo;
        int type;
        bool expected;
    };
    // The sources are asked in turn: the remote id list, the remote exceptions, then the record's
    // own bo, and the kinds last. A remote list of kinds takes the place of the default, which is
    // type 2. 4294967298 is 2^32 + 2 and would turn into type 2 if it were cut to 32 bits, so
    // false shows that it is not.
    const Case cases[] = {
        {"nothing set, regular", nullptr, nullptr, nullptr, nullptr, 1, false},
        {"pictures by default", nullptr, nullptr, nullptr, nullptr, 2, true},
        {"the record says so", nullptr, nullptr, nullptr, true, 1, true},
        {"the record wins over the kinds", nullptr, nullptr, nullptr, false, 2, false},
        {"remote id list wins", {"t5"}, {"t5"}, nullptr, false, 1, true},
        {"remote exception wins over the record", nullptr, {"t5"}, nullptr, true, 2, false},
        {"remote kinds", nullptr, nullptr, {4}, nullptr, 4, true},
        {"remote kinds replace the default", nullptr, nullptr, {4}, nullptr, 2, false},
        {"remote kinds that are not a list keep the default", nullptr, nullptr, 4, nullptr, 2,
         true},
        {"a remote kind past the range of an int names no kind",
         nullptr,
         nullptr,
         {4294967298LL},
         nullptr,
         2,
         false},
    };
    for (const auto& c : cases) {
        TempDocs docs;
        docs.remote.set("blockOthersPuzzId", c.block);
        docs.remote.set("notBlockOthersPuzzId", c.notBlock);
        docs.remote.set("blockOthersType", c.types);
        auto r = nlohmann::json::parse(R"({"id": "t5", "rows": 3, "cols": 4,
            "clues": [{"q": "س", "a": "اب", "p": [1, 2]}]})");
        r["type"] = c.type;
        if (!c.bo.is_null()) r["bo"] = c.bo;
        EXPECT_EQ(build(r)->blockOtherCardAnswer, c.expected) << c.name;
    }
}

TEST(FillPuzzle, KindsSetTitlesAndTheFirstCard) {
    TempDocs docs;
    auto fill = build(nlohmann::json::parse(R"({"id": "f9", "type": 3, "rows": 3, "cols": 4,
        "thel": true, "clues": [{"img": "beach.png", "a": "اب", "p": [1, 2]}]})"));
    EXPECT_EQ(fill->title, "بلمفتش");
    // thel is set on the level and has to reach the card.
    EXPECT_TRUE(fill->clues[0]->thel);
    auto proverb = build(nlohmann::json::parse(R"({"id": "p9", "type": 6, "title": "مثل",
        "rows": 3, "cols": 4, "listAns": true, "byOrder": true,
        "clues": [{"q": "اب تث"}, {"q": "س", "a": "اب", "p": [1, 2]}]})"));
    // The first entry has a text but no answer; on a type 6 level it becomes a card of its own,
    // which takes over the level's title.
    EXPECT_TRUE(proverb->clues[0]->isProverb);
    EXPECT_TRUE(proverb->clues[0]->comp);
    EXPECT_EQ(proverb->clues[0]->title, "مثل");
    EXPECT_EQ(proverb->clues[0]->subTitle, "(بالترتيب)");
    EXPECT_EQ(proverb->getCurrentClueAnswer(1), std::nullopt); // the proverb card has no answer

    // The record gives no rows or columns, only a shape name that is not known. A refusal comes
    // back as an empty puzzle with an error text, not as an exception.
    auto bad = FillPuzzle::create(nlohmann::json::parse(R"({"id": "x", "gName": "g1_2_2",
        "clues": []})"));
    EXPECT_FALSE(bad.puzzle);
    EXPECT_NE(bad.error.find("unknown grid shape"), std::string::npos);
}

TEST(FillPuzzle, ACellOutsideTheGridRefusesTheLevel) {
    // 0 and 21 lie just beyond the two ends of the grid. The large numbers catch narrowing:
    // 4294967299 is 2^32 + 3 and would pass for cell 3 if it were cut to 32 bits.
    TempDocs docs;
    // The fixture's grid has 20 cells; none of these is one of them, whatever its width.
    for (const char* cell : {"0", "21", "-2147483648", "4294967299", "9223372036854775807",
                             "-9223372036854775808", "18446744073709551615"}) {
        std::string text = fixture().dump();
        auto r = nlohmann::json::parse(text);
        // Cell 14 stays valid and only the second cell of رب is replaced, so one bad cell is
        // enough to refuse the whole level.
        r["clues"][5]["p"] = nlohmann::json::parse(std::string("[14, ") + cell + "]");
        auto res = FillPuzzle::create(r);
        EXPECT_FALSE(res.puzzle) << cell;
        EXPECT_NE(res.error.find("lies outside the grid"), std::string::npos) << res.error;
    }
}

TEST(FillPuzzle, AGridWithMoreCellsThanAnIntCountsIsRefused) {
    TempDocs docs;
    // Each side fits an int but the product does not: 65536 x 65536 is 2^32, which is 0 in 32
    // bits, and 2 x 2147483647 is 4294967294. The product must therefore be checked in a wider
    // type or by division.
    for (const char* size :
         {R"("rows": 65536, "cols": 65536)", R"("rows": 2, "cols": 2147483647)"}) {
        auto r = nlohmann::json::parse(std::string(R"({"id": "t7", )") + size +
                                       R"(, "clues": [{"q": "س", "a": "اب", "p": [1, 2]}]})");
        auto res = FillPuzzle::create(r);
        EXPECT_FALSE(res.puzzle) << size;
        EXPECT_NE(res.error.find("grid size out of range"), std::string::npos) << res.error;
    }
}

TEST(FillPuzzle, FlagsOfAnotherTypeNeitherThrowNorCount) {
    TempDocs docs;
    // Content mistakes such as "thel": 1 must give a level, not an exception.
    auto r = nlohmann::json::parse(R"({"id": "t6", "rows": 3, "cols": 4, "thel": 1,
        "listAns": "yes", "byOrder": 1, "bo": "no", "clues": [
        {"q": "س", "a": "اب", "p": [1, 2], "ex": {"two": 1}, "comp": 1},
        {"a": "تث", "p": [3, 4]}]})");
    auto p = build(r);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->clues[0]->thel);
    EXPECT_FALSE(p->listAnswers);
    EXPECT_FALSE(p->solveByOrder);
    EXPECT_FALSE(p->clues[0]->title);
    // The first answer is not found yet, so the second is in turn only because "byOrder": 1 was
    // not taken as true.
    EXPECT_TRUE(p->isWord(cells({3, 4}, 4))->inTurn);
}
