// Sound effects on SDL_mixer: a file is loaded once and kept, each play takes any free channel
// (so sounds overlap), and one master volume scales every channel. Every play is also recorded
// (file, volume, time), which tests and the headless dump read. A machine without an audio device
// keeps running: sounds then play silently but are still recorded.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"

struct Mix_Chunk;

namespace vendrix::engine::audio {

// A loaded sound; shared by everyone who loads the same file.
class Sound {
  public:
    explicit Sound(std::string file, Mix_Chunk* chunk = nullptr)
        : m_file(std::move(file)), m_chunk(chunk) {}
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    const std::string& file() const { return m_file; }
    // False when there is no audio device: playing it is silent (but recorded).
    bool isAudible() const { return m_chunk != nullptr; }
    Mix_Chunk* chunk() const { return m_chunk; }

  private:
    std::string m_file;
    Mix_Chunk* m_chunk;
};

using SoundPtr = std::shared_ptr<Sound>;

struct PlayRecord {
    std::string file;
    double volume = 1; // the master volume the sound played at
    double timeMs = 0; // frame clock
    int channel = 0;   // 1-based; 0 when it played silently
    int loops = 0;
    std::string label; // what the caller named the sound (empty when it named none)
};

// Opens the audio device. Called on first use; calling it again does nothing. Returns whether a
// device is open. A failure prints one console line and the game plays silently.
bool init();
bool isAvailable();
// Closes the device and forgets loaded sounds and the record (end of run, tests).
void shutdown();

// Loads a sound from a folder, once: later calls return the same sound. nullptr (and a console
// line) when the file is missing or cannot be decoded.
SoundPtr loadSound(std::string_view file, BaseDir dir = BaseDir::Resource);

// Plays on a free channel; loops extra repetitions (-1 forever). Returns the 1-based channel,
// or 0 when it played silently (no device, no free channel, no sound). The label goes into the
// record as it is.
int play(const SoundPtr& sound, int loops = 0, std::string_view label = {});
void stop(int channel); // 0 stops every channel
bool isPlaying(int channel);

// Master volume 0..1 for every channel, now and for later plays.
void setMasterVolume(double volume);
double masterVolume();

// What played so far in this run (the most recent plays when there were very many).
const std::vector<PlayRecord>& plays();
void clearPlays();

} // namespace vendrix::engine::audio
