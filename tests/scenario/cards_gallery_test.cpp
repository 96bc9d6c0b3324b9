// The clue cards of the shipped levels, one card of every kind and flag, each built twice: as it
// opens (a hint letter and a typed letter in its tile row, or the answer length of a spaced
// answer) and solved (the solved-answer bar, the table's entries, the revealed sentence, the
// silhouette in colour). Cards with a back face show their front. The pages are written to
// build/gallery/ to be looked at; the checks read back where the parts of each card stand.
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "app/app.h"
#include "board/FillPuzzle.h"
#include "board/Puzzle.h"
#include "board/puzzles.h"
#include "cards/ClueCard.h"
#include "cards/ImageSequenceGroup.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "support/scenario.h"
#include "core/colors.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

struct Sample {
    int level = 0, card = 0;
    std::string signature;
};

// What sets a card apart in the gallery: its kind and every flag that changes its look.
std::string signatureOf(const Clue& c, Puzzle::Type type, bool table) {
    std::string s = cardKindName(cardKindOf(c));
    if (c.title) s += "+title";
    if (c.subTitle) s += "+subtitle";
    if (c.magicLink) s += "+ml";
    if (c.plus) s += "+plus";
    if (c.conn) s += "+conn";
    if (c.thel) s += "+thel";
    if (c.image2) s += "+img2";
    if (c.face2) s += "+back";
    if (c.imgRatioX || c.imgRatioY) s += "+ratio";
    if (c.hasAnswersList) s += table ? "+table" : "+answers";
    if (c.isProverb) s += "+golden";
    if (type == Puzzle::Type::Complete) s += "+complete";
    if (c.answer && c.answer->find(' ') != std::string::npos) s += "+spaces";
    return s;
}

// Prices the first turn to the back as the level in progress would, so the price shows.
struct PricingDeck : ClueCardController {
    int getFlipPrice(const ClueCard& card, const Clue& back) override {
        return card.solved ? 0 : static_cast<int>(back.price.value_or(0));
    }
};

class CardsGallery : public ::testing::Test {
  protected:
    void start(const std::string& device, int w, int h) {
        Clock::get().reset();
        out = std::filesystem::path(VENDRIX_BINARY_DIR) / "gallery";
        std::filesystem::create_directories(out);
        auto o = vendrix::testing::headlessOptions(out, w, h);
        o.device = device;
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
    }
    // Every sample, open on the left and solved on the right, pages named after prefix.
    void drawGallery(const std::string& prefix);
    void TearDown() override {
        stage.reset();
        puzzles.clear();
        game.reset();
    }

    // The cards of a shipped level, grouped as the board groups them.
    std::vector<std::shared_ptr<Clue>> cardsOf(int level, Puzzle::Type& type, bool& table,
                                               bool& byOrder) {
        const PuzzleRecord* rec = puzzles::get(level);
        if (!rec) return {};
        auto built = Puzzle::create(*rec);
        if (!built.puzzle) return {};
        type = built.puzzle->type;
        table = built.puzzle->listAnswers;
        byOrder = built.puzzle->solveByOrder;
        auto cards = Clue::cardList(built.puzzle->clues, type == Puzzle::Type::Proverb);
        puzzles.push_back(std::move(built.puzzle));
        return cards;
    }

    std::filesystem::path out;
    std::unique_ptr<app::App> game;
    GroupPtr stage;
    std::vector<std::unique_ptr<FillPuzzle>> puzzles;
    PricingDeck deck;
};

void CardsGallery::drawGallery(const std::string& prefix) {
    // One sample per signature, from the first level that has it.
    std::vector<Sample> samples;
    std::set<std::string> seen;
    const int levels = static_cast<int>(puzzles::list().size());
    ASSERT_GT(levels, 0);
    for (int l = 1; l <= levels; ++l) {
        Puzzle::Type type;
        bool table = false, byOrder = false;
        auto cards = cardsOf(l, type, table, byOrder);
        for (size_t k = 0; k < cards.size(); ++k) {
            auto sig = signatureOf(*cards[k], type, table);
            if (seen.insert(sig).second) samples.push_back({l, static_cast<int>(k) + 1, sig});
        }
    }
    std::set<CardKind> kinds;
    for (const auto& s : samples) {
        Puzzle::Type type;
        bool t, o;
        kinds.insert(cardKindOf(*cardsOf(s.level, type, t, o)[s.card - 1]));
    }
    EXPECT_EQ(kinds.size(), 6u) << "every kind is shipped";

    const double W = game->display().contentWidth(), H = game->display().contentHeight();
    const double scale = 0.62;
    const double rowH = (ClueCard::cardAreaHeight() + 40) * scale;
    const int perPage = static_cast<int>((H - 20) / rowH);
    int page = 0;
    for (size_t first = 0; first < samples.size(); first += perPage) {
        stage = Group::create(game->display().scenes().get());
        auto bg = Rect::create(W / 2, H / 2, W, H, stage.get());
        bg->setFillColor(colors::toRGB("#2c5f74"));
        std::vector<std::shared_ptr<ClueCard>> built;
        for (size_t i = first; i < samples.size() && i < first + perPage; ++i) {
            const auto& s = samples[i];
            const double rowY = 20 + (static_cast<double>(i - first) + 0.5) * rowH;
            for (int solvedSide = 0; solvedSide < 2; ++solvedSide) {
                Puzzle::Type type;
                bool table = false, byOrder = false;
                auto cards = cardsOf(s.level, type, table, byOrder);
                auto clue = cards[s.card - 1];
                std::vector<std::string> words;
                for (const auto& a : clue->hasAnswersList
                                         ? clue->answers
                                         : std::vector<std::shared_ptr<Clue>>{clue})
                    if (a->answer) words.push_back(*a->answer);
                if (solvedSide) {
                    clue->solved = true;
                    for (auto& a : clue->answers)
                        a->solved = true;
                }
                std::vector<int> colours;
                for (size_t c = 0; c < std::max<size_t>(1, words.size()); ++c)
                    colours.push_back(2 + static_cast<int>((c + s.card) % 10));
                ClueCard::Options o;
                o.parent = stage.get();
                o.controller = &deck;
                o.clue = clue;
                o.colors = colours;
                o.index = s.card;
                o.solved = solvedSide == 1;
                o.showAnswersTable = table;
                o.solveByOrder = byOrder;
                if (cards.size() > 1) {
                    DotsManager::Options d;
                    d.count = static_cast<int>(cards.size());
                    d.currIndex = s.card;
                    d.isSolvedArr.assign(cards.size(), false);
                    if (solvedSide) d.isSolvedArr[s.card - 1] = true;
                    d.gold = clue->isProverb;
                    d.currColor = colours.front();
                    o.dots = DotsManager::create(d);
                }
                auto card = ClueCard::create(o);
                card->xScale = card->yScale = scale;
                card->x = solvedSide ? W * 0.75 - 10 : W * 0.25 + 10;
                card->y = rowY;
                card->onCenter();
                if (solvedSide) {
                    for (const auto& w : words)
                        if (card->compClue) card->compClue->expose(w, true, 0);
                } else if (!words.empty()) {
                    const auto letters = utf8ToUtf32(words.front());
                    if (words.front().find(' ') != std::string::npos) {
                        card->exposeAnswerLen();
                    } else if (letters.size() >= 3) {
                        // A revealed first letter, typed over, and a second letter typed.
                        card->addLetter(utf32ToUtf8(letters.substr(0, 1)), true);
                        card->addLetter(utf32ToUtf8(letters.substr(0, 1)), false);
                        card->addLetter(utf32ToUtf8(letters.substr(1, 1)), false);
                    }
                }
                TextOptions lo;
                lo.text = s.signature + "  L" + std::to_string(s.level);
                lo.fontSize = 14;
                auto label = Text::create(lo, stage.get());
                label->x = card->x;
                label->y = rowY - rowH / 2 + 4;
                built.push_back(card);
            }
        }
        Runtime::get().runVirtualFor(3500);
        for (const auto& card : built) {
            // The parts of every card stand inside it: the tile row under the frame, the
            // picture or text inside the frame.
            Bounds frame = card->bg->contentBounds();
            ASSERT_FALSE(frame.empty());
            if (card->qBody && card->qBody->isVisible) {
                Bounds b = card->qBody->contentBounds();
                if (!b.empty()) {
                    EXPECT_GE(b.yMin, frame.yMin - 1) << card->name;
                    EXPECT_LE(b.yMax, frame.yMax + 1) << card->name;
                    EXPECT_GE(b.xMin, frame.xMin - 1) << card->name;
                    EXPECT_LE(b.xMax, frame.xMax + 1) << card->name;
                }
            }
            for (const auto& t : card->answerTiles->letterTiles) {
                if (!t->frame) continue;
                EXPECT_GE(t->frame->contentBounds().yMin, frame.yMax - 1) << card->name;
            }
        }
        game->renderFrame();
        ASSERT_TRUE(game->renderer()->savePng(out / (prefix + std::to_string(++page) + ".png")));
        stage->removeSelf();
    }
}

TEST_F(CardsGallery, EveryKindAndFlagOpenAndSolvedOnAPhone) {
    start("android-phone", 1080, 1920);
    drawGallery("cards_gallery_");
}

TEST_F(CardsGallery, EveryKindAndFlagOpenAndSolvedOnATablet) {
    start("android-tablet", 1200, 1600);
    drawGallery("cards_gallery_tablet_");
}

} // namespace
