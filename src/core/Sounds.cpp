/*
 * Plays sounds by entry, file or list, at once or after a delay. The play functions load the
 * module on first use, choose a file and hand it to schedule(); playNow() then checks the sound
 * switch, sets the master volume for that file and plays it. Lists given to play() share one
 * rotating index, while the wheel tick keeps its own and playKey() picks by number.
 */
#include "core/Sounds.h"

#include <map>

#include "core/app_settings.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/timer.h"

namespace vendrix::Sounds {

namespace {

struct State {
    int soundIndex = 1;
    int tickIndex = 1;
    double lastMaster = -1;
    std::vector<engine::audio::SoundPtr> ticks;
    bool loaded = false;
};

State& state() {
    static State s;
    return s;
}

bool soundOn() {
    auto on = app_settings::get(app_settings::soundOn);
    // Only a stored false turns the sound off; a missing or odd value counts as on.
    return !on.is_boolean() || on.get<bool>();
}

double volumeSetting() {
    auto vol = app_settings::get(app_settings::volume);
    return vol.is_number() ? vol.get<double>() : 0.6;
}

void ensureLoaded() {
    if (!state().loaded) load();
}

void setMaster(double target) {
    State& s = state();
    if (target == s.lastMaster) return;
    engine::audio::setMasterVolume(target);
    s.lastMaster = target;
}

// One sound starting now: the switch, the file's volume, the cached sound on a free channel.
void playNow(const std::string& name, const std::string& file) {
    // Tested when the sound is due, so a delayed one stays silent if the switch was turned off in
    // the meantime.
    if (file.empty() || !soundOn()) return;
    // The factor acts through the master volume, not one channel: a setting of 0.6 with factor 0.5
    // puts everything at 0.3 until another call changes it.
    setMaster(volumeSetting() * volumeFactor(file));
    // A missing or broken file gives the engine's console line and nothing else: no sound is
    // worth stopping the game for.
    if (auto sound = engine::audio::loadSound(std::string(kFolder) + file))
        engine::audio::play(sound, 0, name);
}

void schedule(std::string name, std::string file, std::optional<double> delayMs) {
    if (!delayMs) {
        playNow(name, file);
        return;
    }
    // The callback owns both strings, as the caller's may be gone when it fires. A delay of 0
    // still goes through the timer; only a missing one plays at once.
    engine::performWithDelay(
        *delayMs, [name = std::move(name), file = std::move(file)] { playNow(name, file); });
}

// The shared rotation over every list played.
const std::string& pick(const std::vector<std::string>& files) {
    int& i = state().soundIndex;
    // The index moves before it is used and stays within 1..size: with four files, 4 leads to 1,
    // and 9 left by a longer list leads to 2. An empty list would divide by zero, so both callers
    // return early on one.
    i = i % static_cast<int>(files.size()) + 1;
    return files[static_cast<size_t>(i - 1)];
}

} // namespace

const std::vector<const Entry*>& entries() {
    static const std::vector<const Entry*> all = {
        &coinShow,     &coinCollect,  &hintAreaShow,  &tada,          &hintBulb,   &hintFlash,
        &hintPaint,    &prizePopup,   &CollectHint,   &doubleprize,   &chestOpen2, &revealSecret,
        &fakeFriends,  &warning,      &trivia,        &enlarge1,      &enlarge2,   &minimize1,
        &minimize2,    &dialogAppear, &correctWord,   &wrongWord,     &levelStart, &tap,
        &spinBadAward, &panelMove,    &mthlReveal,    &flash,         &coinTile,   &star,
        &starFail,     &gameIntro,    &winPage,       &levelFinished, &winBook,    &pagePrev,
        &pageNext,     &winFriend,    &slideQuestion, &bookOpen,      &bookSlide,  &popupOpen,
        &popupClose,   &keySounds,    &almost,        &rock10};
    return all;
}

const Entry* find(std::string_view name) {
    for (const Entry* e : entries())
        if (e->name == name) return e;
    return nullptr;
}

double volumeFactor(const std::string& file) {
    // Keyed by file, so every entry that shares a file shares its factor.
    static const std::map<std::string, double> factors = {
        {slideQuestion.files[0], 1.2}, {popupOpen.files[0], 0.8},  {bookSlide.files[0], 0.8},
        {levelStart.files[0], 0.9},    {gameIntro.files[0], 0.5},  {winBook.files[0], 1},
        {correctWord.files[0], 0.82},  {fakeFriends.files[0], 0.4}};
    auto it = factors.find(file);
    return it == factors.end() ? 1 : it->second;
}

// Calling this again restarts both rotations and reloads the ticks.
void load() {
    State& s = state();
    // The start may be larger than a short list; pick() wraps it.
    s.soundIndex = static_cast<int>(engine::Clock::get().randomInt(1, 10));
    s.tickIndex = 1;
    s.ticks.clear();
    for (const auto& f : wheelTick)
        s.ticks.push_back(engine::audio::loadSound(std::string(kFolder) + f));
    s.loaded = true;
    // Forgets the last volume, so the next line reaches the engine even if the setting has not
    // changed.
    s.lastMaster = -1;
    setMaster(volumeSetting());
}

void init() {}

int soundIndex() {
    ensureLoaded();
    return state().soundIndex;
}

void play(const Entry& sound, std::optional<double> delayMs) {
    ensureLoaded();
    if (sound.files.empty()) return;
    // The file is chosen at the call, not when the delay ends, so the rotation follows the order
    // of the calls and moves on even while sound is off.
    const std::string& file = sound.isList() ? pick(sound.files) : sound.files[0];
    schedule(sound.name, file, delayMs);
}

void play(const std::string& file, std::optional<double> delayMs) {
    ensureLoaded();
    schedule({}, file, delayMs);
}

void play(const std::vector<std::string>& files, std::optional<double> delayMs) {
    ensureLoaded();
    if (files.empty()) return;
    schedule({}, pick(files), delayMs);
}

void playKey(int n) {
    ensureLoaded();
    // ((n - 1) mod 5) + 1, kept in 1..5 for n below 1 as well.
    int k = ((n - 1) % 5 + 5) % 5;
    // n = 7 gives k = 1, the second file, and n = 0 gives k = 4, the fifth, so keySounds needs at
    // least five files.
    schedule(keySounds.name, keySounds.files[static_cast<size_t>(k)], std::nullopt);
}

void playTick() {
    ensureLoaded();
    // Returning here leaves tickIndex alone, so the ticks resume where they stopped.
    if (!soundOn()) return;
    State& s = state();
    // The ticks were loaded with the module; the lookup is a cache hit that also survives an
    // audio device that was closed and opened again.
    const std::string& file = wheelTick[static_cast<size_t>(s.tickIndex - 1)];
    if (auto tick = engine::audio::loadSound(std::string(kFolder) + file))
        engine::audio::play(tick, 0, "wheelTick");
    // Moves on even when the file did not load, so one missing tick does not hold up the others.
    s.tickIndex = s.tickIndex % static_cast<int>(wheelTick.size()) + 1;
}

void setTapSound(const engine::DisplayObjectPtr& object) {
    if (!object) return;
    object->addEventListener("tap", [](engine::Event&) {
        play(tap);
        return false;
    });
}

} // namespace vendrix::Sounds
