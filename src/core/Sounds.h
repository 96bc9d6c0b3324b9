// The game's one player of sound effects and its table of named effects. It obeys the sound switch
// and the volume setting, scales a few loud or quiet files through the master volume, rotates
// between the alternatives of a list and can start a sound after a delay. Every play goes through
// the engine's audio, which records it with the entry's name (tests and the runner's dump read it).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/display_object.h"

namespace vendrix::Sounds {

inline constexpr const char* kFolder = "res2/sounds/";

// A named effect: one file of the sounds folder, or a list of alternatives taken in turn.
struct Entry {
    std::string name;
    std::vector<std::string> files;
    bool isList() const { return files.size() > 1; }
};

// clang-format off
inline const Entry coinShow{"coinShow", {"coin4.mp3"}};
inline const Entry coinCollect{"coinCollect", {"correct_coin.mp3"}};
inline const Entry hintAreaShow{"hintAreaShow", {"for_hint.mp3"}};
inline const Entry tada{"tada", {"tada.mp3"}};
inline const Entry hintBulb{"hintBulb", {"Game Unlock 01-2.mp3"}};
inline const Entry hintFlash{"hintFlash", {"hint4.mp3"}};
inline const Entry hintPaint{"hintPaint", {"Fairy1.mp3"}};
inline const Entry prizePopup{"prizePopup", {"open_prize.mp3"}};
inline const Entry CollectHint{"CollectHint", {"Collect Coins 2.mp3"}};
inline const Entry doubleprize{"doubleprize", {"Collect Coins 2.mp3", "h9.mp3"}};
inline const Entry chestOpen2{"chestOpen2", {"Casual Chest.mp3"}};
inline const Entry revealSecret{"revealSecret", {"bonus-points.mp3"}};
inline const Entry fakeFriends{"fakeFriends", {"076833_magic-sfx-for-games-86023.mp3"}};
inline const Entry warning{"warning", {"warning.mp3"}};
inline const Entry trivia{"trivia", {"game-bonus-144751.mp3"}};
inline const Entry enlarge1{"enlarge1", {"whoosh_fixed.mp3"}};
inline const Entry enlarge2{"enlarge2", {"whoosh_fixed.mp3"}};
inline const Entry minimize1{"minimize1", {"whoosh-crystal_clarity-remastermedia.mp3"}};
inline const Entry minimize2{"minimize2", {"whoosh-crystal_clarity-remastermedia.mp3"}};
inline const Entry dialogAppear{"dialogAppear", {"popup7_3.mp3"}};
inline const Entry correctWord{"correctWord", {"success.mp3"}};
inline const Entry wrongWord{"wrongWord", {"wrong.mp3"}};
inline const Entry levelStart{"levelStart", {"fls4_11_new-balanced_depth-remastermedia.mp3"}};
inline const Entry tap{"tap", {"tap4.mp3"}};
inline const Entry spinBadAward{"spinBadAward", {"Failure 4.mp3"}};
inline const Entry panelMove{"panelMove", {"whoosh_fixed.mp3"}};
inline const Entry mthlReveal{"mthlReveal", {"rock10.mp3"}};
inline const Entry flash{"flash", {"flash.mp3"}};
inline const Entry coinTile{"coinTile", {"sfx_races-collect5.mp3"}};
inline const Entry star{"star", {"star3.mp3"}};
inline const Entry starFail{"starFail", {"fail.mp3"}};
inline const Entry gameIntro{"gameIntro", {"intro_new6.mp3"}};
inline const Entry winPage{"winPage", {"win_page3_new.mp3"}};
inline const Entry levelFinished{"levelFinished", {"win_level2_new2.mp3"}};
inline const Entry winBook{"winBook", {"win_book4_new.mp3"}};
inline const Entry pagePrev{"pagePrev", {"page_prev.mp3"}};
inline const Entry pageNext{"pageNext", {"page_next_new.mp3"}};
inline const Entry winFriend{"winFriend", {"win_friend2_new.mp3"}};
inline const Entry slideQuestion{"slideQuestion", {"ss14_new.mp3"}};
inline const Entry bookOpen{"bookOpen", {"Map Open.mp3"}};
inline const Entry bookSlide{"bookSlide", {"ss12_new_1.mp3"}};
inline const Entry popupOpen{"popupOpen", {"open_1_1_org-balanced_depth-remastermedia.mp3"}};
inline const Entry popupClose{"popupClose", {"close1_1_new2-crystal_clarity-remastermedia.mp3"}};
inline const Entry keySounds{"keySounds", {"b11.mp3", "b12.mp3", "b13.mp3", "b14.mp3", "b15.mp3"}};
inline const Entry almost{"almost", {"almost.mp3"}};
inline const Entry rock10{"rock10", {"rock10.mp3"}};
// clang-format on

// The wheel's three ticks, loaded with the module: the first file twice (two handles), then the
// second.
inline const std::vector<std::string> wheelTick = {"tick_wheel_a1_2.mp3", "tick_wheel_a1_2.mp3",
                                                   "tick_wheel_a2_2.mp3"};

// Every named entry, in table order.
const std::vector<const Entry*>& entries();
// The entry of that name, or nullptr.
const Entry* find(std::string_view name);
// The volume factor of a file (1 for files without one).
double volumeFactor(const std::string& file);

// What loading the module does: picks the rotation index at random (1 to 10), loads the wheel
// ticks, starts the tick index at 1 and sets the master volume once to the volume setting. The
// start-up calls it after the engine is set up (a test's engine reset calls it again).
void load();

// Plays an entry (a list advances the shared rotation index), a bare file name of the sounds
// folder, or nothing (an empty name). Without a delay the sound starts at once; with one (0
// included) an engine timer starts it later, and the sound switch is read when it starts.
void play(const Entry& sound, std::optional<double> delayMs = std::nullopt);
void play(const std::string& file, std::optional<double> delayMs = std::nullopt);
void play(const std::vector<std::string>& files, std::optional<double> delayMs = std::nullopt);
// Key sound ((n - 1) mod 5) + 1: the drag's length steps through the five and starts again.
void playKey(int n);
// The next wheel tick (1, 2, 3, 1, ...) at whatever master volume the last play left.
void playTick();
// A tap listener on the object that plays `tap` (and lets the tap go on).
void setTapSound(const engine::DisplayObjectPtr& object);
// Does nothing; the module is ready once loaded.
void init();

int soundIndex();

} // namespace vendrix::Sounds
