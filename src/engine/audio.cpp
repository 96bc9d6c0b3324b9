/*
 * Plays sound effects through SDL_mixer and records each play, whether or not it is heard. One
 * State, made on first use, holds the device flags, the sound cache, the master volume and the
 * records. loadSound opens the device through init and caches sounds by path, while play only uses
 * a device that is already open. shutdown puts the state back to its starting values, after which
 * init may try the device again.
 */
#include "engine/audio.h"

#include <algorithm>
#include <map>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/clock.h"
#include "engine/log.h"

namespace vendrix::engine::audio {

namespace {

constexpr int kChannels = 32;
constexpr size_t kMaxRecords = 10000;

struct State {
    // At exit the chunks are left to the process: freeing them then could race the audio thread.
    ~State() { open = false; }
    // Set by the first init, so a device that failed is not tried again until shutdown clears
    // this.
    bool tried = false;
    bool open = false;
    double master = 1;
    std::map<std::string, SoundPtr, std::less<>> cache; // loaded once and kept for the run
    std::vector<PlayRecord> records;
};

State& state() {
    static State s;
    return s;
}

void record(PlayRecord r) {
    auto& recs = state().records;
    // At 10000 records the oldest 1000 go in one block, so the vector is not shifted on each
    // further play.
    if (recs.size() >= kMaxRecords) recs.erase(recs.begin(), recs.begin() + kMaxRecords / 10);
    recs.push_back(std::move(r));
}

int mixVolume(double v) {
    // Adding 0.5 rounds to the nearest step: with MIX_MAX_VOLUME at 128, 0.3 gives 38.9, cut to
    // 38.
    return static_cast<int>(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME + 0.5);
}

} // namespace

Sound::~Sound() {
    // Chunks die with the device; one freed after Mix_CloseAudio would touch a closed mixer.
    if (m_chunk && state().open) Mix_FreeChunk(m_chunk);
}

bool init() {
    State& s = state();
    if (s.tried) return s.open;
    s.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logLine(std::string("audio: no audio device, sounds are silent (") + SDL_GetError() + ")");
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logLine(std::string("audio: no audio device, sounds are silent (") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    Mix_MasterVolume(mixVolume(s.master));
    s.open = true;
    return true;
}

bool isAvailable() {
    return state().open;
}

void shutdown() {
    State& s = state();
    if (s.open) {
        Mix_HaltChannel(-1);
        s.cache.clear(); // frees the chunks while the mixer is still open
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Without a device the cache can still hold silent sounds, so it is emptied on this path too.
    s.cache.clear();
    s.records.clear();
    s.open = false;
    s.tried = false;
    s.master = 1;
}

SoundPtr loadSound(std::string_view file, BaseDir dir) {
    State& s = state();
    std::filesystem::path path = pathForFile(file, dir);
    std::string key = path.string();
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    if (!fileExists(path)) {
        logLine("audio: sound file not found: " + std::string(file));
        return nullptr;
    }
    SoundPtr sound;
    if (init()) {
        Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
        if (!chunk) {
            logLine("audio: cannot load " + std::string(file) + ": " + Mix_GetError());
            return nullptr;
        }
        sound = std::make_shared<Sound>(std::string(file), chunk);
    } else {
        // Cached without a chunk, so later loads of this file get the same silent sound until
        // shutdown.
        sound = std::make_shared<Sound>(std::string(file));
    }
    s.cache[key] = sound;
    return sound;
}

int play(const SoundPtr& sound, int loops, std::string_view label) {
    if (!sound) return 0;
    State& s = state();
    int channel = 0;
    if (s.open && sound->chunk()) {
        int c = Mix_PlayChannel(-1, sound->chunk(), loops);
        // The mixer counts channels from 0 and answers -1 when it cannot play; callers see 1 to
        // 32, or 0 for silence.
        channel = c >= 0 ? c + 1 : 0;
    }
    record({sound->file(), s.master, Clock::get().nowMs(), channel, loops, std::string(label)});
    return channel;
}

void stop(int channel) {
    if (!state().open) return;
    // Negative numbers stop every channel just as 0 does; numbers above 32 are ignored.
    if (channel <= 0)
        Mix_HaltChannel(-1);
    else if (channel <= kChannels)
        Mix_HaltChannel(channel - 1);
}

bool isPlaying(int channel) {
    if (!state().open || channel <= 0 || channel > kChannels) return false;
    return Mix_Playing(channel - 1) != 0;
}

void setMasterVolume(double volume) {
    State& s = state();
    s.master = std::clamp(volume, 0.0, 1.0);
    if (s.open) Mix_MasterVolume(mixVolume(s.master));
}

double masterVolume() {
    return state().master;
}

const std::vector<PlayRecord>& plays() {
    return state().records;
}

void clearPlays() {
    state().records.clear();
}

} // namespace vendrix::engine::audio
