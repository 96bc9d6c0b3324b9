// The card views: the frame, the tile row and its word gaps, the dots, the hidden-words
// sentence, the answers table, the picture views and the card itself, on a fresh engine with
// the virtual clock.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "cards/AnswerTiles.h"
#include "cards/ClueCard.h"
#include "cards/DotsManager.h"
#include "cards/HiddenWordsDisplay.h"
#include "cards/ImageDiff.h"
#include "cards/ImageSequenceGroup.h"
#include "cards/orderedAnswers.h"
#include "cards/qCard.h"
#include "ui/qa_sheet.h"
#include "core/comm/utils.h"

using namespace vendrix;
using nlohmann::json;

namespace {

// Gives each test a fresh stage with the shared utilities started. The helpers cover the two ways
// a card is made here: card ties records together, and build puts a record on the stage.
class CardViews : public vendrix::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
    }
    // A card record with its further answers tied in, as the board ties them.
    static std::shared_ptr<Clue> card(const json& entry, const std::vector<json>& more = {}) {
        std::vector<std::shared_ptr<Clue>> records{Clue::create(entry)};
        for (const auto& m : more)
            records.push_back(Clue::create(m));
        return Clue::cardList(records, false).front();
    }
    std::shared_ptr<ClueCard> build(std::shared_ptr<Clue> clue, bool solved = false,
                                    bool table = false, bool byOrder = false) {
        ClueCard::Options o;
        o.parent = stage.get();
        o.clue = std::move(clue);
        // Four colours, enough for the largest number of answers on a card built through this
        // helper.
        o.colors = {2, 3, 4, 5};
        o.solved = solved;
        o.showAnswersTable = table;
        o.solveByOrder = byOrder;
        return ClueCard::create(o);
    }
};

// Reads where the tiles are heading rather than where they stand, so the layout can be checked
// before their movement has run.
std::vector<double> tileXs(const AnswerTiles& row) {
    std::vector<double> xs;
    for (const auto& t : row.letterTiles)
        xs.push_back(t->targetX);
    return xs;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want,
                const std::string& what) {
    // ASSERT leaves this helper alone and not the calling test, but that is enough to keep the
    // loop from reading past the shorter list.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << what << " " << i;
}

// ---- records and kinds ----

TEST_F(CardViews, DefaultTitlesAndSubtitlesByFlagShowOnTheCard) {
    // An empty optional means that the record gets no such text and that the card creates no text
    // object for it.
    struct Case {
        json entry;
        std::optional<std::string> title, subTitle;
    };
    const json two = json::array({"apple.png", "banana.png"});
    // Title and subtitle are settled apart from each other. For the title, ml wins over plus, and
    // a record's own t wins over both; conn supplies the subtitle unless the record has its own
    // st.
    const Case cases[] = {
        {{{"img", two}, {"ml", true}}, "الرابط العجيب", {}},
        {{{"img", two}, {"ml", true}, {"plus", true}}, "الرابط العجيب", {}},
        {{{"img", two}, {"plus", true}}, "كلمة و كلمة", {}},
        {{{"img", "tree.png"}, {"diff", "tree_diff.png"}}, "جد الفرق", {}},
        {{{"img", two}, {"ex", {{"two", true}}}}, "صورتين وكلمة", {}},
        {{{"img", two}, {"conn", true}}, {}, "خذ أول حرف من كل صورة"},
        {{{"img", two}, {"plus", true}, {"conn", true}}, "كلمة و كلمة", "خذ أول حرف من كل صورة"},
        {{{"img", two}, {"ml", true}, {"t", "عنوان"}, {"st", "سطر"}, {"conn", true}},
         "عنوان",
         "سطر"},
        {{{"q", "سؤال"}}, {}, {}},
    };
    for (const auto& c : cases) {
        json e = c.entry;
        e["a"] = "كلمة";
        auto clue = Clue::create(e);
        EXPECT_EQ(clue->title, c.title) << e.dump();
        EXPECT_EQ(clue->subTitle, c.subTitle) << e.dump();
        auto shown = build(clue);
        // A missing text object is turned into an empty optional, so absence and wording are
        // checked by one comparison.
        EXPECT_EQ(shown->title ? std::optional(shown->title->text()) : std::nullopt, c.title);
        EXPECT_EQ(shown->subTitle ? std::optional(shown->subTitle->text()) : std::nullopt,
                  c.subTitle);
    }
}

TEST_F(CardViews, KindByTheFirstRuleThatMatches) {
    const json two = json::array({"a.png", "b.png"});
    struct Case {
        json entry;
        CardKind kind;
    };
    // Several rows match more than one rule, and the order decides. A question beats a picture, so
    // the first row is QUESTION; ex.two beats the plain sequence for the same two pictures; a lone
    // answer matches none.
    const Case cases[] = {
        {{{"q", "س"}, {"img", "a.png"}}, CardKind::QUESTION},
        {{{"q", "س"}, {"comp", true}}, CardKind::HIDDEN_WORDS},
        {{{"img", two}, {"ex", {{"two", true}}}}, CardKind::TWO_IMAGES},
        {{{"img", two}}, CardKind::IMAGE_SEQUENCE},
        {{{"img", two}, {"plus", true}}, CardKind::IMAGE_SEQUENCE},
        {{{"img", "a.png"}, {"diff", "d.png"}}, CardKind::IMAGE_DIFF},
        {{{"img", "a.png"}}, CardKind::SINGLE_IMAGE},
        {{{"a", "س"}}, CardKind::NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardKindOf(*Clue::create(c.entry)), c.kind) << c.entry.dump();
}

TEST_F(CardViews, CardListTiesFurtherAnswersAndTheProverbCard) {
    std::vector<std::shared_ptr<Clue>> recs;
    for (const json& e :
         {json{{"q", "1"}, {"a", "أ"}}, json{{"a", "ب"}}, json{{"img", "x.png"}, {"a", "ج"}},
          json{{"a", "د"}}, json{{"a", "ه"}}, json{{"q", "6"}, {"a", "و"}}})
        recs.push_back(Clue::create(e));
    // A record with neither question nor picture joins the card before it. The six records
    // therefore make cards of 2, 3 and 1 answers: the first question with one follower, the
    // picture with two, and the last question alone.
    auto cards = Clue::cardList(recs, false);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]->answers.size(), 2u);
    EXPECT_EQ(cards[1]->answers.size(), 3u);
    EXPECT_EQ(cards[1]->answers.front(), cards[1]); // its own record first
    EXPECT_FALSE(cards[2]->hasAnswersList);
    // With the flag set, the first card takes over the later records even where they have a
    // question or picture of their own, which gives 6 answers instead of 2.
    auto proverb = Clue::cardList(recs, true);
    EXPECT_EQ(proverb[0]->answers.size(), 6u); // its own and every later record
}

// ---- frame and sheet ----

TEST_F(CardViews, FrameKeepsItsMinimumAndPlacesItsPieces) {
    auto small = qCard::create({stage.get(), 30, 40, false});
    // The requested 30 by 40 is raised to the smallest frame, 50 by 65.
    EXPECT_DOUBLE_EQ(small->frameWidth, 50);
    EXPECT_DOUBLE_EQ(small->frameHeight, 65);

    auto f = qCard::create({stage.get(), 300, 200, true});
    ASSERT_TRUE(f->tl && f->c && f->br);
    EXPECT_EQ(f->tl->name, "qCornerTop_gold");
    // The middle piece is the frame less 40 in width and less 55 in height: 260 by 145. The edges
    // are placed from its halves, so the top stands at -72.5 - 15.5 = -88, the bottom at 84.5, and
    // the sides at 140 and -140.
    const double h = 200 - 55, w = 260;
    EXPECT_DOUBLE_EQ(f->t->y, -h / 2 - 15.5);
    EXPECT_DOUBLE_EQ(f->b->y, h / 2 + 12);
    EXPECT_DOUBLE_EQ(f->r->x, w / 2 + 10);
    EXPECT_DOUBLE_EQ(f->l->x, -w / 2 - 10);
    EXPECT_EQ(f->l->xScale, -1); // the left column is the right one mirrored
    EXPECT_DOUBLE_EQ(f->c->width(), w);
    EXPECT_DOUBLE_EQ(f->c->height(), h);
}

TEST_F(CardViews, SheetFramesHaveTheirSizesAndUnknownFramesGiveNothing) {
    struct Case {
        const char* frame;
        double w, h;
    };
    // Sizes are those of the image when no size is asked for, so they pin the frame table of the
    // sheet.
    for (const Case& c :
         {Case{"aTWhite", 72, 76}, Case{"aTRed", 80, 84}, Case{"aSolRedSide", 22, 104},
          Case{"glow", 4, 252}, Case{"qDotEmpty", 20, 20}}) {
        auto img = qa_sheet::newImage(stage.get(), c.frame);
        ASSERT_TRUE(img) << c.frame;
        EXPECT_DOUBLE_EQ(img->width(), c.w) << c.frame;
        EXPECT_DOUBLE_EQ(img->height(), c.h) << c.frame;
    }
    EXPECT_TRUE(qa_sheet::newImage(stage.get(), "qDotEmpty", true));
    // These frames have no gold variant. The call returns null and logs the name it looked for,
    // suffix included, rather than falling back to the plain frame.
    for (const char* name : {"bar_side", "aTRed", "glow"}) {
        EXPECT_EQ(qa_sheet::newImageRect(stage.get(), name, 10, 10, true), nullptr) << name;
        EXPECT_TRUE(loggedContains(std::string("no frame ") + name + "_gold"));
    }
    EXPECT_FALSE(qa_sheet::frameSize("nothing"));
}

// ---- tile row ----

TEST_F(CardViews, TileRowWidthsAndWordGaps) {
    struct Case {
        std::string answer;
        std::vector<double> xs;
    };
    // Tiles stand 80 apart, centred on 0, with the first letter at the right: four letters give
    // 120, 40, -40, -120. A space widens one step by 52.8 and pushes both sides out by half of it,
    // so five letters with a gap begin at 160 + 26.4 = 186.4 and step from 106.4 to -26.4.
    const Case cases[] = {
        {"كتاب", {120, 40, -40, -120}},
        {"شمسين", {160, 80, 0, -80, -160}},
        {"با مان", {186.4, 106.4, -26.4, -106.4, -186.4}},
        {"با ما سن", {252.8, 172.8, 40, -40, -172.8, -252.8}},
        {"ب", {0}},
    };
    for (const auto& c : cases) {
        auto clue = Clue::create({{"q", "س"}, {"a", c.answer}});
        AnswerTiles::Options o;
        o.parent = stage.get();
        o.spacePos = clue->spacePos();
        auto row = AnswerTiles::create(o);
        // Spaces get no tile. The row knows them from spacePos, set before the first letter, and
        // leaves the gap by itself.
        for (char32_t ch : engine::utf8ToUtf32(c.answer))
            if (ch != U' ') row->addLetter(engine::utf32ToUtf8(std::u32string(1, ch)));
        expectNear(tileXs(*row), c.xs, c.answer);
        // The width counts 80 for each tile and leaves out the word gaps.
        EXPECT_DOUBLE_EQ(row->getWidth(), 80.0 * static_cast<double>(c.xs.size()));
        // Lets the tiles slide to their targets, so that the groups themselves can be compared
        // with the planned places.
        runFor(400);
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_NEAR(row->letterTiles[i]->group->x, c.xs.size() > 1 ? c.xs[i] : 0, 1e-6);
    }
    struct Bar {
        std::string answer;
        double width, centre;
    };
    // The bar is 50 plus 30 for each character, spaces included: 3 give 140, 5 give 200, and five
    // letters with a space give 230. The centre is 44 narrower, because each end piece is 22 wide;
    // that is why the right end stands 11 inside the edge.
    for (const Bar& b : {Bar{"شمس", 140, 96}, Bar{"شمسين", 200, 156}, Bar{"با مان", 230, 186}}) {
        auto bar =
            FullAnswerTile::create({stage.get(), 2, b.answer, FullAnswerTile::widthFor(b.answer)});
        EXPECT_DOUBLE_EQ(bar->barWidth, b.width) << b.answer;
        ASSERT_TRUE(bar->center && bar->left && bar->right);
        EXPECT_DOUBLE_EQ(bar->center->width(), b.centre) << b.answer;
        EXPECT_DOUBLE_EQ(bar->right->x, b.width / 2 - 11);
        EXPECT_EQ(bar->right->xScale, -1);
    }
}

TEST_F(CardViews, RevealedAndTypedLettersAgreeOrGiveWay) {
    auto row = AnswerTiles::create({stage.get(), 0, 0, 2, {}, nullptr, "1"});
    // A revealed letter takes two calls, one to record it and one to show its tile, in the order
    // of the word.
    for (const char* l : {"ك", "ت"}) {
        row->exposeHint(l);
        row->addHintTile(l);
    }
    row->addLetter("ك"); // agrees: stays on the coloured tile
    ASSERT_EQ(row->letterTiles.size(), 2u);
    EXPECT_TRUE(row->letterTiles[0]->isHinted);
    EXPECT_TRUE(row->isOnHint());
    // The second revealed letter is another one, so the typed word leaves the hint. The tile count
    // stays at 2 because the typed letters take over the revealed tiles instead of standing beside
    // them.
    row->addLetter("م"); // disagrees: both take the typed look
    EXPECT_FALSE(row->isOnHint());
    ASSERT_EQ(row->letterTiles.size(), 2u);
    EXPECT_FALSE(row->letterTiles[0]->isHinted);
    EXPECT_EQ(row->letterTiles[1]->letterText->text(), "م");
    // The revealed letters were kept while the typed look covered them, which is how the row can
    // show them again, including the one that was typed over.
    row->clear(false); // a wrong word brings the revealed tiles back
    runFor(600);
    ASSERT_EQ(row->letterTiles.size(), 2u);
    EXPECT_TRUE(row->letterTiles[0]->isHinted && row->letterTiles[1]->isHinted);
    EXPECT_EQ(row->letterTiles[1]->letterText->text(), "ت");

    // With the length shown, a letter taken back blanks its tile.
    auto len = AnswerTiles::create({stage.get(), 0, 0, 2, {}, nullptr, "2"});
    len->exposeHint("ك");
    len->addHintTile("ك");
    // The length counts the revealed tile, so the row has four tiles in total and not five.
    len->showEmptyTiles(4);
    len->addLetter("ك");
    len->addLetter("ت");
    len->removeLastLetter();
    ASSERT_EQ(len->letterTiles.size(), 4u);
    EXPECT_EQ(len->letterTiles[1]->letterText->text(), "");
    // One typed letter is left, so the next one goes to index 1, the tile just blanked.
    EXPECT_EQ(len->curIndex(), 1);

    // A copy takes the revealed letters and the length, not the typed letters.
    auto copy = AnswerTiles::create({stage.get(), 0, 0, 2, {}, len.get(), "3"});
    ASSERT_EQ(copy->letterTiles.size(), 4u);
    EXPECT_TRUE(copy->letterTiles[0]->isHinted);
    // The index counts typed letters, and the copy has none although its first tile shows a
    // revealed one.
    EXPECT_EQ(copy->curIndex(), 0);

    // After a collapse the row and a copy of it are empty.
    len->collapseTiles();
    runFor(400);
    EXPECT_TRUE(len->letterTiles.empty());
    EXPECT_TRUE(len->hintsLetters.empty());
    auto empty = AnswerTiles::create({stage.get(), 0, 0, 2, {}, len.get(), "4"});
    EXPECT_TRUE(empty->letterTiles.empty());
}

TEST_F(CardViews, TileGapsFollowTheAnswerSoughtOnAMultiAnswerCard) {
    struct Case {
        std::string first, second;
        std::vector<int> before, after;
        size_t lengthTiles;
    };
    // A gap position is the number of letters before the space, 4 here. The gaps belong to the
    // answer being sought, so finding the first word swaps them for those of the second. The
    // length then counts letters without the space: 3 for the short word and 6 for the two-word
    // one.
    const Case cases[] = {
        {"ساعة يد", "قلب", {4}, {}, 3},
        {"قلب", "ساعة يد", {}, {4}, 6},
    };
    for (const auto& c : cases) {
        auto shown = build(card({{"q", "س"}, {"a", c.first}}, {{{"a", c.second}}}));
        EXPECT_EQ(shown->answerTiles->spacePositions, c.before) << c.first;
        // Marks the first answer found, which moves the search and the tile row on to the second.
        shown->setFoundWord(c.first, true);
        EXPECT_EQ(shown->answerTiles->spacePositions, c.after) << c.first;
        shown->exposeAnswerLen();
        EXPECT_EQ(shown->answerTiles->letterTiles.size(), c.lengthTiles);
        // The row's gaps sit where the sought answer has its space.
        auto xs = tileXs(*shown->answerTiles);
        if (!c.after.empty()) {
            // The gap falls between the fourth and fifth tiles, at indexes 3 and 4: the usual step
            // of 80 plus the word gap of 52.8.
            EXPECT_NEAR(xs[3] - xs[4], 80 + 52.8, 1e-6);
        }
    }
}

// ---- dots ----

TEST_F(CardViews, DotsForOneToEightCards) {
    for (int n = 1; n <= 8; ++n) {
        // The middle card, rounded up, so 8 cards give dot 4. For three or more cards it comes
        // before the last one, which keeps the current dot and the solved dot apart.
        const int me = (n + 1) / 2;
        std::vector<bool> solved(static_cast<size_t>(n), false);
        if (n > 2) solved[n - 1] = true; // the last card is solved
        auto row = DotsManager::create({stage.get(), n, solved, me, false, 8});
        ASSERT_EQ(row->dotsArray.size(), static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) {
            const auto& d = row->dotsArray[i - 1];
            ASSERT_TRUE(d.image);
            // Dots stand 40 apart around 0 with the first at the right: three dots are at 40, 0
            // and -40.
            EXPECT_DOUBLE_EQ(d.image->x, (n - 1) * 20.0 - (i - 1) * 40.0) << n << "/" << i;
            const auto want = solved[i - 1] ? DotsManager::SOLVED
                                            : (i == me ? DotsManager::CURRENT : DotsManager::EMPTY);
            EXPECT_EQ(d.state, want) << n << "/" << i;
        }
        if (n > 1) { // dot 1 at the right
            EXPECT_GT(row->dotsArray[0].image->x, row->dotsArray[1].image->x);
        }
        EXPECT_EQ(row->dotsArray[me - 1].color, std::optional<std::string>("#83dc4f"));
    }
    // An empty solved list is accepted and counts as nothing solved.
    auto gold = DotsManager::create({stage.get(), 3, {}, 2, true, 10});
    EXPECT_EQ(gold->dotsArray[1].color, std::optional<std::string>("#FDFF00"));
    EXPECT_EQ(gold->dotsArray[0].image->name, "qDotEmpty_gold");

    auto five = DotsManager::create({stage.get(), 5, {}, 1, false, 2});
    bool done = false;
    five->moveDotLast(2, false, 0, [&] { done = true; });
    runFor(300);
    EXPECT_TRUE(done);
    std::vector<double> xs;
    for (const auto& d : five->dotsArray)
        xs.push_back(d.image->x);
    // After the move the remaining dots have closed up, so the places are the same even row as
    // before, from 80 down to -80.
    expectNear(xs, {80, 40, 0, -40, -80}, "after the move");
    bool last = false;
    five->moveDotLast(5, false, 0, [&] { last = true; });
    // Dot 5 is last already. There is nothing to animate, so the callback runs inside the call,
    // before the clock moves.
    EXPECT_TRUE(last); // at once
    five->setSolved(3, true);
    // The handle is kept to show that the second call leaves the same picture in place instead of
    // making a new one.
    auto marked = five->dotsArray[2].image;
    five->setSolved(3, true);
    EXPECT_EQ(five->dotsArray[2].image, marked); // solved already: unchanged
}

// ---- hidden-words sentence ----

TEST_F(CardViews, SentenceTokensAndMarkers) {
    struct Case {
        std::string token, prefix, word, suffix;
        bool hidden;
        std::string shown;
    };
    // A "-" closes the prefix and a "^" opens the suffix; neither mark is shown. A hidden word
    // becomes one "_ " for each letter, and a prefix is set off from it by a space, so the
    // four-letter word after its article shows as the article, a space and four dashes.
    const Case cases[] = {
        {"كتاب", "", "كتاب", "", true, "_ _ _ _ "},
        {"ال-كتاب", "ال", "كتاب", "", true, "ال _ _ _ _ "},
        {"كتاب^ه", "", "كتاب", "ه", true, "_ _ _ _ ه"},
        {"و-كتاب^ه", "و", "كتاب", "ه", true, "و _ _ _ _ ه"},
        // A marked word that is not hidden keeps what is written around it.
        {"ال-كتاب", "ال", "كتاب", "", false, "الكتاب"},
        {"كتاب^ه", "", "كتاب", "ه", false, "كتابه"},
        // "^" before "-": the word ends at "^"; the rest is the suffix as written.
        {"كتاب^ه-ا", "", "كتاب", "ه-ا", false, "كتابه-ا"},
    };
    for (const auto& c : cases) {
        auto t = HiddenWordsDisplay::tokenize(c.token);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].prefix, c.prefix) << c.token;
        EXPECT_EQ(t[0].word, c.word) << c.token;
        EXPECT_EQ(t[0].suffix, c.suffix) << c.token;
        // The hidden list names the bare word. It still matches a token that carries a prefix or
        // suffix, because the comparison is made with the part between the marks.
        auto d = HiddenWordsDisplay::create(
            {stage.get(), c.token,
             c.hidden ? std::vector<std::string>{"كتاب"} : std::vector<std::string>{}, 800, 40,
             "#587aa3", "", true});
        ASSERT_EQ(d->words.size(), 1u);
        EXPECT_EQ(d->words[0].displayObject->text(), c.shown) << c.token;
    }
    auto breaks = HiddenWordsDisplay::tokenize("أ \n ب\tج");
    // Three words and one line break. The tab separates words just as a space does and leaves no
    // token of its own.
    ASSERT_EQ(breaks.size(), 4u);
    EXPECT_TRUE(breaks[1].lineBreak);
}

TEST_F(CardViews, LongSentenceBreaksRightToLeftAndNeverBeforeItsFirstWord) {
    const std::string sentence =
        "من جد وجد ومن زرع حصد ومن سار على الدرب وصل ومن طلب العلا سهر الليالي والصبر مفتاح "
        "الفرج";
    const double width = 420;
    // The width is chosen to force several lines, and the hidden words are spread over the
    // sentence so that dashes take part in the breaking too.
    auto d = HiddenWordsDisplay::create(
        {stage.get(), sentence, {"الدرب", "الفرج", "حصد"}, width, 40, "#587aa3", "", true});
    ASSERT_GT(d->lines.size(), 2u);
    // Words keep their order: on each line each next word stands left of the one before, and
    // each line starts where the last one ended.
    const engine::Group* line = nullptr;
    double lastX = 0;
    for (const auto& w : d->words) {
        // The order can be compared within a line only; the first word of a new line starts again
        // from the right.
        if (w.line == line) {
            EXPECT_LT(w.displayObject->x, lastX) << w.word;
        }
        line = w.line;
        lastX = w.displayObject->x;
    }
    // Every line fits the width and is centred; lines stand one line height apart, centred.
    const double n = static_cast<double>(d->lines.size());
    for (size_t i = 0; i < d->lines.size(); ++i) {
        auto b = d->lines[i]->contentBounds();
        EXPECT_LE(b.width(), width + 1) << i;
        // The bounds are in screen coordinates, so the centre is compared with the sentence's own
        // origin converted to the same space.
        EXPECT_NEAR((b.xMin + b.xMax) / 2, d->lines[i]->parent()->localToContent(0, 0).x, 1.5) << i;
        // Lines are 60 apart around 0: three lines stand at -60, 0 and 60.
        EXPECT_NEAR(d->lines[i]->y, -n * 60 / 2 + 30 + static_cast<double>(i) * 60, 1e-9);
    }
    int hidden = 0;
    for (const auto& w : d->words)
        hidden += w.isHidden;
    // Breaking into lines must not lose or double a hidden word, so the three asked for are
    // counted again.
    EXPECT_EQ(hidden, 3);

    // A first word wider than the line does not leave an empty line before it.
    auto wide = HiddenWordsDisplay::create(
        {stage.get(), "الاستقلاليةالاستقلالية قصير", {}, 100, 40, "#587aa3", "", true});
    // The long word overflows the 100 and stays alone on the first line; the short one goes to the
    // second.
    ASSERT_EQ(wide->lines.size(), 2u);
    EXPECT_EQ(wide->words[0].line, wide->lines[0].get());
    EXPECT_EQ(wide->lines[0]->numChildren(), 1);
}

TEST_F(CardViews, HeldWordsRevealWhenTheSentenceComesIntoView) {
    // At a width of 2000 the five words fit on one line, which lets the child counts below be read
    // from lines[0].
    auto d = HiddenWordsDisplay::create({stage.get(),
                                         "الصبر مفتاح الفرج الصبر جميل",
                                         {"الصبر", "الفرج", "جميل"},
                                         2000,
                                         40,
                                         "#587aa3",
                                         "",
                                         true});
    // With false the sentence is not in view, so the word is held back: it stays hidden until
    // onVisible releases it.
    d->expose("الصبر", false);
    d->expose("الفرج", false);
    EXPECT_TRUE(d->words[0].isHidden);
    d->onVisible();
    // The state changes at once and the animation follows, so isHidden already says revealed while
    // the dashes are still on screen.
    EXPECT_FALSE(d->words[0].isHidden);
    EXPECT_FALSE(d->words[3].isHidden); // both places of a repeated word
    EXPECT_FALSE(d->words[2].isHidden);
    EXPECT_TRUE(d->words[4].isHidden);
    EXPECT_TRUE(d->pending.empty());
    // The first held word shows 500 ms on: until then its dashes stand, the new text waits.
    EXPECT_EQ(d->words[0].displayObject->text(), "الصبر");
    // Five word texts plus the old dashes of the three places being revealed, the repeated word
    // counting twice.
    EXPECT_EQ(d->lines[0]->numChildren(), 8);
    // Still before the 500 ms at which the first word appears, so its new text is there but
    // transparent.
    runFor(400);
    EXPECT_EQ(d->words[0].displayObject->alpha, 0);
    runFor(1000);
    EXPECT_EQ(d->words[0].displayObject->alpha, 1);
    EXPECT_EQ(d->lines[0]->numChildren(), 5); // the dashes are gone
    d->expose("الصبر", true);                 // revealed already: nothing
    EXPECT_EQ(d->lines[0]->numChildren(), 5);
}

// ---- answers table ----

TEST_F(CardViews, TableOrderRuleAndEqualAnswers) {
    auto rec = [](const char* a) { return json{{"answer", a}}; };
    orderedAnswers::Options o;
    o.parent = stage.get();
    // Two equal answers come first, so that the table has to tell them apart by what is already
    // filled and not by the word.
    o.answers = {rec("نور"), rec("نور"), rec("ظلام")};
    o.byOrder = true;
    auto t = orderedAnswers::create(o);
    ASSERT_EQ(t->rows.size(), 3u);
    // In order, a row stays out of sight until the one before it has been filled.
    EXPECT_EQ(t->rows[1].group->alpha, 0);
    EXPECT_EQ(t->rows[2].group->alpha, 0);
    EXPECT_DOUBLE_EQ(t->rowHeight, 54);
    EXPECT_NEAR(t->topMargin, 30 + 400.0 / 3 - 54, 1e-9);

    t->expose("نور", true);
    EXPECT_TRUE(t->rows[0].exposed);
    // Together with the next step this places the second row's appearance between 1900 and 2200 ms
    // after the entry.
    runFor(1900);
    EXPECT_EQ(t->rows[1].group->alpha, 0); // the next row waits for the entry's animation
    runFor(300);
    EXPECT_EQ(t->rows[1].group->alpha, 1);
    EXPECT_EQ(t->rows[2].group->alpha, 0);
    // The same answer again fills the second row, not the first one twice.
    t->expose("نور", true);
    EXPECT_TRUE(t->rows[1].exposed);
    EXPECT_FALSE(t->rows[2].exposed);
    // Both rows for this word are taken and the next word is not in the table, so neither call may
    // fill the third row.
    t->expose("نور", true);
    t->expose("غيرها", true);
    EXPECT_FALSE(t->rows[2].exposed);

    // Not in order: every row shows from the start; five rows are one column, six are two.
    for (int n : {5, 6}) {
        orderedAnswers::Options u;
        u.parent = stage.get();
        for (int i = 0; i < n; ++i)
            u.answers.push_back(rec("ب"));
        auto table = orderedAnswers::create(u);
        // Up to five answers share one column. Six split into two columns of three, so row 3
        // starts the second column at the top, 140 to the left of the first.
        EXPECT_EQ(table->columns, n <= 5 ? 1 : 2);
        for (const auto& r : table->rows)
            EXPECT_EQ(r.group->alpha, 1);
        if (n == 6) {
            EXPECT_DOUBLE_EQ(table->rows[2].x, table->rows[0].x);
            EXPECT_DOUBLE_EQ(table->rows[3].x, table->rows[0].x - 140);
            EXPECT_DOUBLE_EQ(table->rows[3].y, table->rows[0].y);
        }
    }
}

TEST_F(CardViews, ACardWithTwoEqualAnswersIsSolvedByFindingBoth) {
    auto shown = build(card({{"q", "س"}, {"a", "نور"}}, {{{"a", "نور"}}, {{"a", "ظلام"}}}), false,
                       true, true);
    ASSERT_TRUE(shown->answersTable);
    // The result tells whether the card is now solved as a whole, so it stays false until the last
    // answer. The repeated word has to mark the second record and not the first one again, which
    // the check of answers[1] confirms.
    EXPECT_FALSE(shown->setFoundWord("نور", true));
    EXPECT_FALSE(shown->setFoundWord("نور", true));
    EXPECT_TRUE(shown->clue->answers[1]->solved);
    EXPECT_TRUE(shown->setFoundWord("ظلام", true));

    // Rebuilt with its first two answers found, in order: rows 1 and 2 at once, row 3 after.
    auto again = build(shown->clue, false, true, true);
    runFor(10);
    // A few milliseconds are enough here: rows found earlier do not wait for an entry animation as
    // they do in live play.
    EXPECT_EQ(again->answersTable->rows[1].group->alpha, 1);
}

// ---- pictures ----

TEST_F(CardViews, PictureRowsReadRightToLeft) {
    ImageSequenceGroup::Options o;
    o.parent = stage.get();
    o.width = 800;
    o.height = 250;
    o.images = {"x2/apple.png", "x2/banana.png"};
    o.type = ImageSequenceGroup::MagicLink;
    // The type asks for a joining sign, which counts as an image of the row: two pictures and one
    // sign make three.
    auto [row, s] = ImageSequenceGroup::create(o);
    ASSERT_EQ(row->images.size(), 3u); // the sign between them
    EXPECT_EQ(row->images[1]->name, "x2/operator_common.png");
    // The home places fall from the first image to the last, so the list reads from right to left.
    EXPECT_GT(row->homeX[0], row->homeX[1]);
    EXPECT_GT(row->homeX[1], row->homeX[2]);
    // Plays the entrance; images from the x2 folder settle at half scale, so a double-resolution
    // file shows at its normal size.
    row->showUp(0);
    runFor(1200);
    for (const auto& im : row->images)
        EXPECT_DOUBLE_EQ(im->xScale, 0.5);

    o.type = ImageSequenceGroup::None;
    o.skipShowAnime = true;
    auto plain = ImageSequenceGroup::create(o).first;
    ASSERT_EQ(plain->images.size(), 2u); // no sign without a type
    // Spacing fills the width: margins of 0.085 w and gaps of 0.1 w in proportion.
    const auto& a = plain->images[0];
    const auto& b = plain->images[1];
    // The row is 800 wide, so its right edge is at 400. The first picture stands rightmost, and
    // its margin is measured from there; the gap lies between its left edge and the right edge of
    // the second. Their ratio is 0.085 / 0.1 = 0.85, whatever the pictures' widths.
    const double rightMargin = 400 - (a->x + a->width() * a->xScale / 2);
    const double gap = (a->x - a->width() * a->xScale / 2) - (b->x + b->width() * b->xScale / 2);
    EXPECT_NEAR(rightMargin / gap, 0.85, 1e-6);
    EXPECT_EQ(a->alpha, 1);
}

TEST_F(CardViews, AMissingPictureIsNoPicture) {
    // A single picture: the card is built, without a picture, and its flip control stands where
    // it would without one.
    auto lone = build(Clue::create({{"img", "nowhere.png"}, {"a", "س"}, {"f2", {{"q", "ظهر"}}}}));
    EXPECT_EQ(lone->image, nullptr);
    EXPECT_EQ(lone->qBody, nullptr);
    ASSERT_TRUE(lone->getFlipArea());
    EXPECT_DOUBLE_EQ(lone->front.flipIcon->xScale, 1);

    // A row leaves the missing one out; a difference pair and framed pair show what loads.
    ImageSequenceGroup::Options o;
    o.parent = stage.get();
    o.width = 800;
    o.height = 250;
    o.images = {"x2/nowhere.png", "x2/apple.png"};
    // The types that draw a sign are tried as well as the plain one, since a sign needs a picture
    // on both sides.
    for (auto type : {ImageSequenceGroup::None, ImageSequenceGroup::MagicLink,
                      ImageSequenceGroup::WordAndWord}) {
        o.type = type;
        auto row = ImageSequenceGroup::create(o).first;
        EXPECT_EQ(row->images.size(), 1u) << type; // no sign beside a lone picture
        row->showUp(0);
        runFor(1500);
        EXPECT_EQ(row->images[0]->alpha, 1) << type;
    }
    // With nothing to load the row object is still returned, just with no images in it.
    auto none = ImageSequenceGroup::create({stage.get(), 800, 250, {"x2/no1.png"}}).first;
    EXPECT_TRUE(none->images.empty());
    auto diff = ImageDiff::create({stage.get(), 800, 250, "x2/nowhere.png", "x2/no.png"});
    EXPECT_EQ(diff->plain, nullptr);
    auto two =
        TwoImagesCard::create({stage.get(), 0, 0, 600, 250, 0.5, "x2/apple.png", "x2/no.png"});
    EXPECT_TRUE(two->leftContent);
    EXPECT_EQ(two->rightContent, nullptr);
    EXPECT_TRUE(loggedContains("nowhere.png"));
    for (CardKind k : {CardKind::IMAGE_SEQUENCE, CardKind::IMAGE_DIFF, CardKind::TWO_IMAGES}) {
        json e = k == CardKind::IMAGE_DIFF ? json{{"img", "no.png"}, {"diff", "no2.png"}}
                                           : json{{"img", {"no.png", "no2.png"}}};
        if (k == CardKind::TWO_IMAGES) e["ex"] = {{"two", true}};
        e["a"] = "س";
        auto c = build(Clue::create(e));
        // The kind is decided from the record, so it stays the same when none of its pictures can
        // be loaded, and the card is still built.
        EXPECT_EQ(cardKindOf(*c->clue), k);
    }
}

TEST_F(CardViews, ASilhouetteShowsItsColoursOnceItsAnswerIsFound) {
    struct Case {
        bool solved;
        float tint;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        auto clue = Clue::create({{"img", "elephant.png"}, {"thel", true}, {"a", "فيل"}});
        // A found answer is set on the record as well as passed to the card, so both sources agree
        // in each case.
        clue->solved = c.solved;
        auto shown = build(clue, c.solved);
        ASSERT_TRUE(shown->image);
        EXPECT_EQ(shown->image->tint.r, c.tint) << c.solved;
    }
    // A multi-answer card: any found answer shows the picture.
    auto multi = card({{"img", "elephant.png"}, {"thel", true}, {"a", "فيل"}}, {{{"a", "ناب"}}});
    multi->answers[1]->solved = true;
    // The second answer alone is marked and the card is not built as solved; its picture must
    // still come up in colour.
    EXPECT_EQ(build(multi)->image->tint.r, 1);
}

// ---- the card ----

TEST_F(CardViews, CardLayoutTileRowAndSolvedBar) {
    const double H = ClueCard::CardHeight();
    const double W = ClueCard::CardWidth();
    EXPECT_DOUBLE_EQ(W, 0.75 * display.contentWidth());
    // The card area is 84 taller than the card itself. The group is shifted up by half of that,
    // -42, which leaves the extra room below the card.
    EXPECT_DOUBLE_EQ(ClueCard::cardAreaHeight(), H + 84);
    auto q = build(Clue::create({{"q", "سؤال"}, {"t", "عنوان"}, {"st", "سطر"}, {"a", "با مان"}}));
    EXPECT_DOUBLE_EQ(q->cardGroup->y, -42);
    EXPECT_DOUBLE_EQ(q->qBody->y, -11); // a text stands in the middle whatever its titles
    EXPECT_DOUBLE_EQ(q->answerTiles->y, H / 2 + 4);
    // The space comes after two letters, and the row takes that position from the record's answer.
    EXPECT_EQ(q->answerTiles->spacePositions, (std::vector<int>{2}));
    EXPECT_EQ(q->answerTiles->name, "1");
    EXPECT_EQ(q->fullAnswer, nullptr);
    EXPECT_EQ(q->getFlipArea(), nullptr);

    auto solved = build(Clue::create({{"q", "سؤال"}, {"a", "شمسين"}}), true);
    ASSERT_TRUE(solved->fullAnswer);
    // Five letters at 30 each on a base of 50, the same rule as for a bar created by itself.
    EXPECT_DOUBLE_EQ(solved->fullAnswer->barWidth, 200);
    EXPECT_DOUBLE_EQ(solved->fullAnswer->y, H / 2 + 4 - 40);
    EXPECT_EQ(solved->indexOf(solved->fullAnswer.get()), 1); // behind everything

    // A picture with a ratio uses half the box width; the box loses the dots' and bar's room.
    auto pic = build(Clue::create({{"img", "apple.png"}, {"imgRatioX", 0.5}, {"a", "تفاح"}}));
    ASSERT_TRUE(pic->image);
    // The fit is made on the scaled size. The box width is the card less 24, and the ratio of 0.5
    // halves it; the line below checks the height against what the card has left for the picture.
    EXPECT_LE(pic->image->width() * pic->imgScale, (W - 24) * 0.5 + 1e-6);
    EXPECT_LE(pic->image->height() * pic->imgScale, pic->imgHeight + 1e-6);

    // A back face turns in and out; getClue follows the face that shows.
    auto two = build(Clue::create({{"q", "سؤال"}, {"a", "ب"}, {"f2", {{"img", "apple.png"}}}}));
    ASSERT_TRUE(two->backContent);
    EXPECT_FALSE(two->backClue->question); // a picture drops the question
    // The back face's record is filled up from the front one: it keeps the answer that f2 does not
    // give, but not the question, which would otherwise make it a question card.
    EXPECT_EQ(two->backClue->answer, std::optional<std::string>("ب"));
    EXPECT_EQ(cardKindOf(*two->backClue), CardKind::SINGLE_IMAGE);
    EXPECT_FALSE(two->backContent->group->isVisible);
    // The turn swaps which face is visible, and getClue and getFlipArea follow it; the wait covers
    // the animation.
    two->turn(true);
    runFor(500);
    EXPECT_TRUE(two->backContent->group->isVisible);
    EXPECT_FALSE(two->front.group->isVisible);
    EXPECT_EQ(two->getClue(), two->backClue);
    EXPECT_EQ(two->getFlipArea(), two->backContent->flipArea);
}

} // namespace

namespace {

// A deck that charges the back's price once and records the taps it is handed.
struct Deck : ClueCardController {
    int taps = 0, charged = 0;
    bool paid = false;
    void cardTapped(ClueCard&) override { ++taps; }
    int getFlipPrice(const ClueCard&, const Clue& back) override {
        return paid ? 0 : static_cast<int>(back.price.value_or(0));
    }
    void flipCard(ClueCard& card, const Clue& back, std::function<void()> onFlipped) override {
        // The price has to be read before paid is set, since getFlipPrice returns 0 from then on.
        charged += getFlipPrice(card, back);
        paid = true;
        // Called straight away, so in these tests the turn begins within the tap itself.
        onFlipped();
    }
};

TEST_F(CardViews, TheFrontControlShowsThePriceAndTheTurnGoesThroughTheDeck) {
    Deck deck;
    ClueCard::Options o;
    o.parent = stage.get();
    o.controller = &deck;
    // The c of 3 arrives as the price of the back record, and that is what the deck reads when
    // asked for the flip price.
    o.clue = Clue::create({{"q", "سؤال"}, {"a", "ب"}, {"c", 3}, {"f2", {{"img", "apple.png"}}}});
    o.colors = {2};
    auto card = ClueCard::create(o);
    ASSERT_TRUE(card->front.priceLabel);
    auto area = card->getFlipArea();
    ASSERT_TRUE(area);
    engine::Event tap;
    tap.name = "tap";
    // The event goes to the control directly, without a position on screen, so no hit test is
    // involved.
    area->dispatchEvent(tap);
    runFor(500);
    EXPECT_EQ(deck.charged, 3);
    EXPECT_TRUE(card->backShowing());
    // Once the turn is paid for there is no price left to show, and the label is gone.
    EXPECT_EQ(card->front.priceLabel, nullptr);
    EXPECT_EQ(deck.taps, 0); // the turn does not enlarge the card
    // Back to the front, free, and to the back again without a charge.
    card->getFlipArea()->dispatchEvent(tap);
    runFor(500);
    EXPECT_FALSE(card->backShowing());
    // getFlipArea is asked again each time because it returns the control of the face that shows.
    card->getFlipArea()->dispatchEvent(tap);
    runFor(500);
    EXPECT_EQ(deck.charged, 3);
    EXPECT_TRUE(card->backShowing());
    card->dispatchEvent(tap);
    EXPECT_EQ(deck.taps, 1);

    // A copy has neither back face nor tap.
    o.isCopy = true;
    // Built from the same options and record apart from isCopy, so the missing back face and
    // listener come from that flag alone.
    auto copy = ClueCard::create(o);
    EXPECT_FALSE(copy->backContent);
    EXPECT_FALSE(copy->hasEventListener("tap"));
}

} // namespace

namespace {

TEST_F(CardViews, TheAlternatePictureSwapsWithoutEnlargingTheCard) {
    Deck deck;
    ClueCard::Options o;
    o.parent = stage.get();
    o.controller = &deck;
    o.clue = Clue::create({{"img", "cat.png"}, {"img2", "dog.png"}, {"a", "قطة"}});
    o.colors = {2};
    auto card = ClueCard::create(o);
    // Centres the card on the screen, so that the touches below land on it at real positions.
    card->x = display.contentWidth() / 2;
    card->y = display.contentHeight() / 2;
    ASSERT_TRUE(card->image && card->image2);
    // Sends a touch and its release at one point through the runtime, which makes a tap of them.
    // Unlike dispatchEvent, this lets the object under the finger receive it, and that is what
    // decides between the picture and the card.
    auto tapAt = [&](engine::Point p) {
        auto& rt = engine::Runtime::get();
        rt.injectTouch("began", p.x, p.y);
        rt.injectTouch("ended", p.x, p.y);
    };
    tapAt(card->image->localToContent(0, 0));
    EXPECT_TRUE(card->image2->isVisible);
    EXPECT_FALSE(card->image->isVisible);
    EXPECT_EQ(deck.taps, 0);
    // The second picture is on top now, so its own centre is used; the tap brings the first one
    // back.
    tapAt(card->image2->localToContent(0, 0));
    EXPECT_TRUE(card->image->isVisible);
    EXPECT_EQ(deck.taps, 0);
    // Elsewhere on the card the tap goes to the deck.
    auto corner = card->bg->localToContent(-ClueCard::CardWidth() / 2 + 30, 0);
    tapAt(corner);
    EXPECT_EQ(deck.taps, 1);
}

} // namespace
