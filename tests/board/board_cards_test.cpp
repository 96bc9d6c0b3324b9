// The card list of a level: cards with their further answers, the proverb card holding every
// answer, and the answers of the save marked solved on their entries and so on their cards.
#include <gtest/gtest.h>

#include "test_docs.h"

#include "board/board_cards.h"

using namespace vendrix;
using nlohmann::json;

namespace {

struct Case {
    const char* name;
    json record;
    std::vector<int> found;       // answer positions recorded before the list is made
    std::vector<size_t> answers;  // per card: size of its answers list (0: none)
    std::vector<int> solvedCards; // card numbers
};

} // namespace

TEST(BoardCards, CardsTheirAnswersAndWhatTheSaveSolved) {
    testing_support::TempDocs docs;
    auto cells = [](int from, int n) {
        json p = json::array();
        for (int i = 0; i < n; ++i)
            p.push_back(from + i);
        return p;
    };
    const json group = {{"id", "c1"},
                        {"rows", 3},
                        {"cols", 4},
                        {"clues",
                         {{{"q", "فصول"}, {"a", "صيف"}, {"p", cells(1, 3)}},
                          {{"a", "شتاء"}, {"p", cells(5, 4)}},
                          {{"img", "sun.png"}, {"a", "شمس"}, {"p", cells(9, 3)}}}}};
    json proverb = {{"id", "c2"},
                    {"rows", 3},
                    {"cols", 4},
                    {"type", 6},
                    {"clues",
                     {{{"q", "مثل"}},
                      {{"q", "أ"}, {"a", "صبر"}, {"p", cells(1, 3)}},
                      {{"q", "ب"}, {"a", "فرج"}, {"p", cells(5, 3)}}}}};
    const Case cases[] = {
        {"group, nothing found", group, {}, {2, 0}, {}},
        {"group, one of two answers", group, {2}, {2, 0}, {}},
        {"group, both answers of card 1", group, {1, 2}, {2, 0}, {1}},
        {"single answer card", group, {3}, {2, 0}, {2}},
        {"proverb, one answer", proverb, {1}, {2, 0, 0}, {2}},
        {"proverb, every answer", proverb, {1, 2}, {2, 0, 0}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillPuzzle::saver().set("foundwords", json::object());
        auto built = Puzzle::create(c.record);
        ASSERT_TRUE(built.puzzle) << built.error;
        auto& p = *built.puzzle;
        for (int k : c.found)
            ASSERT_TRUE(p.addFoundWord(p.answersCells[static_cast<size_t>(k - 1)]));
        auto cards = board_cards::cardList(p);
        ASSERT_EQ(cards.size(), c.answers.size());
        for (size_t i = 0; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i]->hasAnswersList, c.answers[i] > 0) << "card " << i + 1;
            EXPECT_EQ(cards[i]->answers.size(), c.answers[i]) << "card " << i + 1;
        }
        EXPECT_EQ(board_cards::solvedCards(cards), c.solvedCards);
    }
}
