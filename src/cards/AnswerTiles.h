// The row of letter tiles under a clue card, and the solved-answer bar that replaces it. Tiles run
// right to left (tile 1 at the right) with a wider gap where the answer has a space. A tile shows
// a letter revealed by a hint (the card's colour, white letter), a typed letter (white tile, blue
// letter) or nothing (an answer-length tile). The row agrees typed letters with revealed ones,
// blanks answer-length tiles instead of removing them, and collapses into nothing when the answer
// is found.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "engine/transition.h"

namespace vendrix {

class AnswerTiles : public engine::Group {
  public:
    static constexpr double tileHeight = 84, tileActHeight = 76;

    struct Options {
        engine::Group* parent = nullptr;
        double x = 0, y = 0;       // home position
        int color = 0;             // row colour (a tile colour number)
        std::vector<int> spacePos; // letters before each space of the answer
        const AnswerTiles* copyFrom = nullptr;
        std::string name;
    };
    static std::shared_ptr<AnswerTiles> create(const Options& options);
    std::string_view typeName() const override { return "AnswerTiles"; }

    // 80 on a phone, 88 on a tablet; also the row's unit of width.
    static double tileWidth();
    static double tileDrawHeight();

    struct Tile {
        engine::GroupPtr group;
        std::shared_ptr<engine::Image> frame;
        engine::TextPtr letterText;
        int color = 0;
        bool isHinted = false;
        double targetX = 0; // where the last layout sends it
        engine::TransitionHandle slide;
    };

    void exposeHint(const std::string& letter);
    // index 0 means the number of revealed letters.
    void addHintTile(const std::string& letter, int index = 0);
    void addEmptyTile(double delayMs = 0, bool skipArrange = false);
    void addLetter(const std::string& letter);
    void removeLastLetter();
    void removeLetter(bool big, int index);
    void clear(bool all = false);
    void showEmptyTiles(int length);
    void collapseTiles();
    bool isOnHint() const { return onHint; }
    int spacesTillLetterIndex(int i) const;
    void arrange(double delayMs = 0);
    double getWidth() const { return tileWidth() * static_cast<double>(letterTiles.size()); }
    void changeColor(int c) { color = c; }
    // Word gaps of the answer now sought (a multi-answer card changes answers as they are found).
    void setSpacePos(std::vector<int> positions) { spacePositions = std::move(positions); }
    void showUp(double delayMs = 0);
    void hide(double delayMs = 0);

    int color = 0;
    std::vector<std::string> hintsLetters, curLetters;
    int curIndex() const { return static_cast<int>(curLetters.size()); }
    std::vector<std::shared_ptr<Tile>> letterTiles;
    bool onHint = true;
    std::vector<int> spacePositions;
    bool lenExposed = false;
    int answerLen = 0;
    double homeX = 0, homeY = 0;
    engine::GroupPtr tilesGroup;

  private:
    AnswerTiles() = default;
    std::shared_ptr<Tile> makeTile(int tileColor, bool revealed, const std::string& letter);
    void setLook(Tile& tile, bool revealed);
    void setLetter(Tile& tile, const std::string& letter);
    void riseIn(const Tile& tile, double delayMs);
    void hop(const Tile& tile, double dy);
    bool agrees() const;
    // Blanks an answer-length tile or takes the tile out (the removal shared by clear and
    // taking a letter back).
    void blankOrRemove(bool big, int index);
};

// The coloured pill with the whole answer on it, shown when an answer is found.
class FullAnswerTile : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        int color = 0;
        std::string answer;
        double width = 0;
    };
    static std::shared_ptr<FullAnswerTile> create(const Options& options);
    std::string_view typeName() const override { return "FullAnswerTile"; }
    // The card's width for an answer: 30 per character and 50.
    static double widthFor(const std::string& answer);
    // After delay the bar rises away and fades, then it is removed and onDone runs.
    void hide(double delayMs, std::function<void()> onDone = {});

    std::shared_ptr<engine::Image> left, center, right;
    engine::TextPtr answerText;
    double barWidth = 0, barHeight = 0;

  private:
    FullAnswerTile() = default;
};

} // namespace vendrix
