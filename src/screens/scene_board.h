// The level scene: one level played on its page's background, under the header (side-menu
// button, level title, coin counter) and above the hint footer (flash, free video, bulb, paint,
// each with its count). It builds the puzzle model and the board, charges the hints the board
// gives through the wallet or opens the hint shop, pays the free video hint through the video
// router, forwards the life cycle to the board and leaves for the map page by the back key, the
// side panel or the level-done popup, once. The win (scene_board_win.h) is recorded the moment the
// board reports the level finished.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "board/FillWord.h"
#include "cards/popup_buyHints.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "screens/scene_board_rewards.h"
#include "ui/SpineButton.h"

namespace vendrix::scene_board {

// How often the level scene was paused, resumed and stopped by the app's life cycle in this run
// (dump and tests).
struct LifeCycleCalls {
    int pauses = 0, resumes = 0, stops = 0;
};
const LifeCycleCalls& lifeCycleCalls();

inline constexpr const char* kName = "scene_board";
inline constexpr double kEntryDelay = 500;

// The badge on a hint button: a blue tag with the count, or a plus when none is left.
class HintCountTag : public engine::Group {
  public:
    std::string_view typeName() const override { return "HintCountTag"; }
    static std::shared_ptr<HintCountTag> create();
    // "free", or a count.
    void setCount(const nlohmann::json& value);
    std::string shown; // the tag's text ("" with the plus)
    bool plus = false;
    std::shared_ptr<engine::Text> text;
    engine::DisplayObjectPtr tagBg, plusImage;
};

class BoardFooter : public HintFooter {
  public:
    static std::shared_ptr<BoardFooter> create(engine::Group* parent);
    engine::DisplayObjectPtr getButton(std::optional<int> kind) override;
    void hide();
    // Kind 1 flash, 2 bulb, 3 paint; 0 the video button.
    SpineButtonPtr buttonOf(int kind) const;
    std::shared_ptr<HintCountTag> tagOf(int kind) const;
    void refreshCounts();
    void despose();

    SpineButtonPtr flashButton, videoButton, bulbButton, paintButton;
    std::shared_ptr<HintCountTag> flashTag, videoTag, bulbTag, paintTag;
    double top = 0, height = 0;
};
using BoardFooterPtr = std::shared_ptr<BoardFooter>;

class SceneBoard : public engine::Scene, public BoardScene {
  public:
    void create(engine::SceneEvent& e) override;
    void show(engine::SceneEvent& e) override;
    void hide(engine::SceneEvent& e) override;

    // The level's puzzle model; nothing when the parameters name no level of the list.
    std::unique_ptr<FillPuzzle> readParams(const nlohmann::json& params);
    void startPuzzle(int level, FillPuzzle& puzzle);
    std::shared_ptr<FillWord> createFillPuzzle(FillPuzzle& puzzle);
    void clearPuzzle();
    void stop();
    void pause();
    void resume();
    // Leaves for the map page; only the first call does anything.
    void moveBack();
    void onSignEvent(const engine::Event& e);

    void createHeader(FillPuzzle& puzzle);
    void createFooter();
    void layoutTitle(FillPuzzle& puzzle);
    void hintClicked(int kind);
    void showBuyHintDialog(int kind);
    void videoHintTapped();
    void onCoinsChanged(const engine::Event& e);

    // BoardScene
    void showStars(int count) override;
    void AddStar(engine::Point position) override;
    void puzzleFinished(double delayMs, int stars, bool firstTouch) override;
    void AddCoins(const std::vector<engine::Point>& positions, bool finished) override;
    void wordFound(const std::string& word) override;
    void animateHintButton() override;
    // The win: recorded at once, the level-done popup after the delay.
    void stopFinishAnimation();
    void revealWellDone(std::optional<int> starsCount);
    engine::Group* header() override { return m_header.get(); }
    engine::Group* view() override { return Scene::view().get(); }

    // Coin tiles and the star strip.
    void markCoinTiles();
    LevelsStarsPtr createLevelsStars();
    // The strip, made on its first use.
    LevelsStars& starStrip();
    // A star flying from position (view coordinates) to the strip; the strip hides after
    // hideDelayMs when given.
    void flyStar(engine::Point position, std::optional<double> hideDelayMs);
    // Pays every coin still in flight (the flights go on for the look only).
    void flushCoinPayments();

    int level = 0;
    bool built = false; // false when the parameters named no level
    bool leaving = false;
    bool toShowBanner = false;
    double bannerAdHeight = 0;
    std::string bookName;
    int pageNum = 1;
    std::optional<double> startTime;
    bool freeHintVideo = false;
    std::unique_ptr<FillPuzzle> puzzle;
    std::shared_ptr<FillWord> board;
    engine::DisplayObjectPtr bg;
    engine::GroupPtr m_header, titleGroup, coinGroup;
    comm_utils::BurgerButtonPtr burger;
    std::shared_ptr<engine::Text> levelTitle, levelTitleNum, subTitle, coinText;
    engine::DisplayObjectPtr coinIcon;
    BoardFooterPtr footer;
    comm_utils::PopupContainerPtr shop;
    engine::TimerHandle revealWellDoneTimer;
    comm_utils::PopupContainerPtr popup; // the level-done popup
    bool winRecorded = false;
    LevelsStarsPtr levelsStars;
    std::vector<std::shared_ptr<CoinFlight>> coinFlights; // not yet paid

  private:
    void leaveTo(const std::string& scene, const nlohmann::json& params);
    engine::ListenerId m_coinsListener = 0, m_signListener = 0, m_systemListener = 0;
    long long m_maxSolvedSeen = 0;
    bool m_showing = false;
};

void registerScene();
// The level scene while it shows, else nullptr.
SceneBoard* current();
// The parameters the level scene was last opened with.
const nlohmann::json& lastParams();

} // namespace vendrix::scene_board
