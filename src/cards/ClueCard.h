// One clue card above the letter grid: a framed card that shows its clue as a question, a sentence
// with hidden words or pictures (its CardKind), with a title and subtitle, the deck's dots, for a
// card of several answers a progress bar and an optional numbered answers table, and under the
// card its own row of answer tiles. A card with a back face can be turned to it. Enlarged copies
// are cards too (no back face, no taps).
//
// What the card needs of the deck is ClueCardController: the tap, the price of the first turn to
// the back and the paid turn itself. The deck answers them; a card without a controller turns
// for free.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cards/AnswerTiles.h"
#include "cards/Clue.h"
#include "cards/DotsManager.h"
#include "cards/HiddenWordsDisplay.h"
#include "cards/orderedAnswers.h"
#include "cards/qCard.h"
#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "ui/ProgressBar.h"

namespace vendrix {

enum class CardKind {
    NONE,
    QUESTION,
    HIDDEN_WORDS,
    TWO_IMAGES,
    IMAGE_SEQUENCE,
    IMAGE_DIFF,
    SINGLE_IMAGE
};

// The kind a face of this record shows (the first rule that matches).
CardKind cardKindOf(const Clue& clue);
const char* cardKindName(CardKind kind);

class ClueCard;

class ClueCardController {
  public:
    virtual ~ClueCardController() = default;
    virtual void cardTapped(ClueCard&) {}
    // Coins the first turn to the back costs now (0: free, no price label).
    virtual int getFlipPrice(const ClueCard&, const Clue& /*back*/) { return 0; }
    // Charges the turn if it costs and runs onFlipped when it may happen.
    virtual void flipCard(ClueCard&, const Clue& /*back*/, std::function<void()> onFlipped) {
        onFlipped();
    }
};

class ClueCard : public engine::Group {
  public:
    // Sizes of the deck (content units).
    static double CardWidth();
    static double CardHeight();
    static constexpr double answerHeight = 80;
    static double cardAreaHeight() { return CardHeight() + AnswerTiles::tileHeight; }
    // Clue pictures are named without their folder.
    static constexpr std::string_view kPictureFolder = "x2/";
    // The question of a question card: its font role, size and wrap width on a card this wide.
    static constexpr std::string_view kQuestionFontRole = "questionText";
    struct QuestionLook {
        double fontSize = 0, wrapWidth = 0;
    };
    static QuestionLook questionLook(double cardWidth, bool tablet) {
        return {tablet ? 43.0 : 35.0, cardWidth - 120};
    }

    struct Options {
        engine::Group* parent = nullptr;
        ClueCardController* controller = nullptr;
        std::shared_ptr<Clue> clue;
        std::vector<int> colors;           // one tile colour per answer
        std::shared_ptr<DotsManager> dots; // none in a deck of one card
        bool showAnswersTable = false;
        bool solveByOrder = false;
        int index = 1; // deck position, 1 = the right end
        bool solved = false;
        std::optional<double> width;
        bool isCopy = false;
        bool img2Vis = false;
        bool skipBar = false;
        bool skipTitle = false;
    };
    static std::shared_ptr<ClueCard> create(const Options& options);
    std::string_view typeName() const override { return "ClueCard"; }
    // xScale2 and yScale2 (the card's own pulse) can be tweened like its other numbers.
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double value) override;

    // One face of the card: the frame and what it shows.
    struct Face {
        engine::GroupPtr group;
        std::shared_ptr<Clue> clue;
        CardKind kind = CardKind::NONE;
        std::shared_ptr<qCard> bg;
        engine::TextPtr title, subTitle, text;
        std::shared_ptr<HiddenWordsDisplay> compClue;
        engine::DisplayObjectPtr qBody;
        std::shared_ptr<engine::Image> image, image2;
        double imgScale = 1, imgScale2 = 1;
        bool silhouette = false;
        // the turn controls
        engine::GroupPtr flipGroup, flipIcon;
        std::shared_ptr<engine::Rect> flipArea;
        engine::GroupPtr priceLabel;
    };

    // ---- back face and turning ----
    // The back record: the front's fields with the back's on top; a picture drops the question.
    static std::shared_ptr<Clue> mergeBack(const Clue& front, const Clue& back);
    std::shared_ptr<engine::Rect> getFlipArea() const;
    std::shared_ptr<Clue> getClue() const;
    bool backShowing() const { return m_backShowing; }
    // Turns to the other face; the delay holds the card thin before it widens again.
    void turn(bool toBack, double delayMs = 0);

    // ---- letters, colours, found words ----
    void addLetter(const std::string& letter, bool isHint);
    void removeLastLetter();
    void clearAnswer(bool all);
    void exposeAnswerLen();
    int getColor() const;
    int getAnswerColor(const std::optional<std::string>& word = std::nullopt);
    void setAnswerColor(const std::string& word, int color, bool full);
    bool setFoundWord(const std::string& word, bool showNow, bool noColour = false);
    bool isSolved() const { return solved; }
    std::shared_ptr<FullAnswerTile> createFullAnswer(const std::string& word, double y);
    void onCenter();
    void outOfCenter();

    // ---- the tile row while the deck moves ----
    // Moves the row to the top of the display at the same screen place and gives the card a new,
    // hidden row (with the revealed hint letters and a shown length); returns the old row.
    std::shared_ptr<AnswerTiles> detachAnswerTiles();
    // Takes the row off the screen (the card keeps it until another is attached).
    void removeAnswerTiles();
    // The row becomes the card's own, at its home place in the answer area.
    void attachAnswerTiles(const std::shared_ptr<AnswerTiles>& row);

    // ---- answer effects ----
    // The typed tiles collapse into the solved-answer bar while the card pops; more: the card
    // still has answers to find (done after 330 ms, the bar rises away 1200 ms later), else done
    // after 560 ms and the bar stays.
    void showAnswer(const std::string& word, bool more, std::function<void()> done);
    void updateProgress();
    // A glow sweeps over the card (800 ms after delay); the first one turns a card with a hidden
    // back face to it, which adds 700 ms to the delay.
    void makeGlowEffect(double delayMs, std::function<void()> done = {});
    // The dot of a solved position turns solved (animated on the card standing there) and, with
    // moveLast, moves to the end of the row.
    void updateSolvedDot(int solvedPosition, double delayMs, bool moveLast,
                         std::function<void()> onDone = {});

    // ---- room for an enlarged picture ----
    // The dots (or the progress bar) fade out and the picture grows into the freed height, with
    // withTitle also into the title's; show* bring both back, the picture to where it stood.
    void hideDots(std::function<void()> onDone, bool withTitle);
    void hideBar(std::function<void()> onDone, bool withTitle);
    void showDots(std::function<void()> onDone = {});
    void showBar();

    // The word gaps of the answer now sought: the first unsolved entry of a multi-answer card.
    std::vector<int> soughtSpacePos() const;

    // ---- fields ----
    std::shared_ptr<Clue> clue;
    ClueCardController* controller = nullptr;
    int index = 1;
    std::vector<int> colors;
    bool solved = false, isCopy = false, solveByOrder = false, golden = false;
    double cardWidth = 0;
    engine::GroupPtr cardGroup, answerArea;
    std::shared_ptr<AnswerTiles> answerTiles;
    std::shared_ptr<DotsManager> dots;
    std::shared_ptr<ProgressBar> progressBar;
    std::shared_ptr<orderedAnswers> answersTable;
    Face front;
    std::optional<Face> backContent;
    std::shared_ptr<Clue> backClue;
    // Taken from the first face that has one.
    std::shared_ptr<qCard> bg;
    engine::TextPtr title, subTitle, text;
    std::shared_ptr<HiddenWordsDisplay> compClue;
    engine::DisplayObjectPtr qBody;
    std::shared_ptr<engine::Image> image, image2;
    double imgScale = 1, imgScale2 = 1;
    double imgWidth = 0, imgHeight = 0, titleAreaHeight = 0, dotsAreaHeight = 0, barAreaHeight = 0;
    double xScale2 = 1, yScale2 = 1;
    // colours
    int currColorIndex = 1;
    std::set<int> availColors, partAvailColors;
    std::map<std::string, int> wordToColor;
    std::shared_ptr<FullAnswerTile> fullAnswer;
    engine::GroupPtr glowGroup;
    std::shared_ptr<engine::Image> glow;
    double scaleWithDots = 1, scaleWithBar = 1;
    bool dotsHidden = false, barHidden = false, titleHidden = false;
    // set by the board and the deck
    bool showScaleTrain = false, skipMinimize = false;

  private:
    ClueCard() = default;
    Face buildFace(const std::shared_ptr<Clue>& record, bool first, const Options& o);
    void buildFirstFaceParts(Face& face, const Options& o);
    void buildContent(Face& face, const Options& o, double top, double bottom, bool hasTitle,
                      bool hasSubTitle, engine::Text* lastTitleLine);
    void buildFlipControls();
    void buildAnswersTable(Face& face, const Options& o, double barHeight);
    engine::TextPtr questionText(const Clue& record, engine::Group* parent) const;
    void chooseCurrentColor();
    bool answerShownOnFaceFound(const Clue& record) const;
    std::vector<std::string> answerTexts() const;
    engine::DisplayObjectPtr shownPicture() const;
    void hideArea(bool dotsArea, std::function<void()> onDone, bool withTitle);
    // Moves the picture to the place and scale the hidden areas give it.
    void placePicture(double timeMs, std::function<void()> onDone);
    bool m_backShowing = false;
    bool m_hasTable = false;
    // Where the picture stood before the first hide.
    double m_restScale = 1, m_restY = 0;
    std::function<void()> m_placeDone;
};

} // namespace vendrix
