// Praise for a found answer: whether the board shows a praise word, and of which mode ("normal"
// now and then with a cool-down, "streak" for quick or unbroken runs of answers, "struggle" for an
// answer found after many misses), decided from the player's recent play in the level; and the
// popping, shining praise word itself with its burst of fireworks. One praise state serves the
// whole game, reset for each level.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/StreakInTime.h"
#include "engine/display_object.h"

namespace vendrix::BravoText {

enum class Mode { Normal, Streak, Struggle };
std::string_view modeName(Mode mode);
std::optional<Mode> modeFromName(std::string_view name);

// The board calls these for the level it builds, for each found answer, for a move from a card of
// a single answer to another card, and for each drag that found nothing (with the current card's
// answer). Answers are compared as the texts passed.
void newlevel(int levelNumber, const std::vector<std::string>& answers);
std::optional<Mode> correctAnswer(const std::string& answer);
void swipedQuestion(const std::string& answer);
// (misses since the last found answer, misses on this answer); nothing for a nothing answer.
std::optional<std::pair<int, int>> wrongAnswer(const std::optional<std::string>& answer);

struct PraiseOptions {
    engine::Group* parent = nullptr;
    Mode mode = Mode::Normal;
    std::optional<std::string> text; // default: a word picked for the mode
    std::optional<double> x, y;      // default: the screen centre
};
// Style 1 or style 2, alternately over the run; the first praise is style 1.
std::shared_ptr<engine::Group> showRandomPraise(const PraiseOptions& options);
std::shared_ptr<engine::Group> showGreatText1(const PraiseOptions& options);
std::shared_ptr<engine::Group> showGreatText2(const PraiseOptions& options);

// A word for the mode: list 1 (formal) or list 2 (colloquial) by chance; streak and struggle
// praises may show a normal word instead.
std::string pickWord(Mode mode);
// The two word lists of a mode.
const std::vector<std::string>& wordList(Mode mode, int list);
// Face and second-face colours of a mode, as "#rrggbb".
std::pair<std::string, std::string> modeColors(Mode mode);

// What the praise state holds, for tests and the runner's dump.
struct State {
    std::vector<std::string> eligible;
    int totalMisses = 0;
    std::map<std::string, int> missesPerAnswer;
    int normalCount = 0, struggleCount = 0, totalCount = 0;
    int inARow = 0;
    StreakInTime window{3};
    long long lastPraiseSeconds = 0;
};
const State& state();
// Forgets the values read from the remote configuration and the style alternation (a new run).
void resetForNewRun();

} // namespace vendrix::BravoText
