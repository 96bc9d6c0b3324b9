// The enlarged copy of a tapped clue card: a larger copy of the face the player sees, above the
// board over a dark backdrop, so that the clue or its picture can be read closely. A picture copy
// can go a second step, turned by 90 degrees to fill the screen. The backdrop or the back key
// closes the copy; the grid stays usable under a first-step copy.
//
// The deck owns one enlarger and hands it every tap that the board did not take. The board's
// group (the deck's parent) holds the letter grid as its child named "grid"; the copy goes into
// that group's own parent. While a copy shows, its back handlers stand on the scene manager's
// popupBack list and are removed by identity, never by position; closeNow() removes everything
// at once when the deck goes away with a copy open.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "cards/ClueCard.h"
#include "engine/shapes.h"

namespace vendrix {

class CardEnlarger {
  public:
    // The card's width with its tile row, its picture's width on the card (none for a card
    // without picture), its own width and the screen's width give the copy's width.
    static double copyWidth(double widthWithRow, std::optional<double> pictureWidth,
                            double cardWidth, double screenWidth);
    // The scale at which the copy, turned by 90 degrees, fills the screen's width and its height
    // less 300.
    static double secondStepScale(double copyWidth, double copyHeight, double screenWidth,
                                  double screenHeight);
    // True when the face the card shows now is a picture (a framed pair counts as text).
    static bool showsPicture(const ClueCard& card);

    // deckGroup: the deck's display group; controller: what the copy reports to (the deck).
    CardEnlarger(engine::Group* deckGroup, ClueCardController* controller);
    ~CardEnlarger();
    CardEnlarger(const CardEnlarger&) = delete;
    CardEnlarger& operator=(const CardEnlarger&) = delete;

    // Runs for every tap of a picture copy before its step; the result is not read.
    void setOnCopyTapped(std::function<void(ClueCard&)> fn) { m_onCopyTapped = std::move(fn); }

    // A tap on a card that the board let through: the card makes room for the copy, then the
    // first step starts.
    void cardTapped(ClueCard& card);
    // Goes one step back: from the second step back to the first size and closed in one go,
    // from the first step closed. Ignored while the copy moves.
    void back();
    // Takes the copy, the backdrop and the back handlers away at once, without animation, and
    // shows the card again.
    void closeNow();

    bool showing() const { return m_copy != nullptr; }
    bool moving() const { return m_onMove; }
    bool secondStep() const { return m_enlarged2; }
    const std::shared_ptr<ClueCard>& copy() const { return m_copy; }
    const std::shared_ptr<engine::Rect>& backdrop() const { return m_backdrop; }
    int backHandlers() const { return (m_backId1 ? 1 : 0) + (m_backId2 ? 1 : 0); }

  private:
    void firstStep(const std::shared_ptr<ClueCard>& card);
    void secondStepIn();
    void backFromSecond();
    void close(bool afterBack);
    bool backdropTouched();
    void copyBodyTapped();
    engine::Group* boardGroup() const;
    engine::DisplayObjectPtr grid() const;
    // Making room on a picture card: its dots, bar and title fade while its picture grows into
    // the freed height; restoring puts every one back where it was.
    bool prepareCard(ClueCard& card, std::function<void()> onDone);
    void restoreCard(ClueCard& card);
    void dropHandlers();

    engine::Group* m_deck;
    ClueCardController* m_controller;
    std::function<void(ClueCard&)> m_onCopyTapped;
    std::weak_ptr<ClueCard> m_card;
    std::shared_ptr<ClueCard> m_copy;
    std::shared_ptr<engine::Rect> m_backdrop;
    bool m_onMove = false, m_enlarged2 = false, m_invalid = false;
    double m_lrgX = 0, m_lrgY = 0, m_lrgScale = 1;
    int m_backId1 = 0, m_backId2 = 0;
    // What the preparation changed on the card.
    struct Prep {
        bool active = false;
        engine::DisplayObjectPtr picture;
        double pictureX = 0, pictureY = 0, pictureXScale = 1, pictureYScale = 1;
        bool dotsHidden = false, barHidden = false, titleHidden = false;
    } m_prep;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vendrix
