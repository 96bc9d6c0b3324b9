/*
 * Plays sound files by name, at once or from an engine timer. Both forms of play end in playNow,
 * which reads the settings at the moment the sound starts; the list form first picks a file with
 * an index that all lists share.
 */
#include "ui/Sounds.h"

#include "core/app_settings.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/timer.h"

namespace vendrix::Sounds {

namespace {

int& soundIndex() {
    static int i = static_cast<int>(engine::Clock::get().randomInt(1, 10));
    return i;
}

void playNow(const std::string& file) {
    if (file.empty()) return;
    auto on = app_settings::get(app_settings::soundOn);
    // Only a stored false mutes; a setting that is not a boolean counts as on.
    if (on.is_boolean() && !on.get<bool>()) return;
    auto vol = app_settings::get(app_settings::volume);
    double target = vol.is_number() ? vol.get<double>() : 0.6;
    if (target != engine::audio::masterVolume()) engine::audio::setMasterVolume(target);
    if (auto sound = engine::audio::loadSound(std::string(kFolder) + file))
        engine::audio::play(sound);
}

} // namespace

void init() {}

void play(const std::string& file, std::optional<double> delayMs) {
    if (!delayMs) {
        playNow(file);
        return;
    }
    engine::performWithDelay(*delayMs, [file] { playNow(file); });
}

void play(const std::vector<std::string>& files, std::optional<double> delayMs) {
    if (files.empty()) return;
    int& i = soundIndex();
    // The index runs from 1 to the list's size: 7 with three files becomes 7 % 3 + 1 = 2, the
    // second file. The modulo also brings an index left by a longer list into range.
    i = i % static_cast<int>(files.size()) + 1;
    play(files[static_cast<size_t>(i - 1)], delayMs);
}

} // namespace vendrix::Sounds
