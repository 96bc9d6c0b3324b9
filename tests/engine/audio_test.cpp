// Sound effects: loaded once, overlapping plays, the master volume in the record of each play,
// bad files, and a machine without an audio device that keeps going silently.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/log.h"

using namespace vendrix::engine;
namespace fs = std::filesystem;

namespace {

// A short mono 16-bit sine as a WAV file.
std::string makeWav(int samples = 4410) {
    // Writes the value low byte first, as WAV needs on any host: 44100 (0xAC44) becomes 44 AC 00
    // 00.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36. With 4410 samples of 2 bytes it is 36 + 8820 = 8856.
    u32(w, 36 + samples * 2);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1);
    u16(w, 1);
    u32(w, 44100);
    // Bytes per second, which must agree with the fields around it: 44100 samples of 2 bytes.
    u32(w, 88200);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, samples * 2);
    for (int i = 0; i < samples; ++i)
        u16(w, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.06))));
    return w;
}

// Gives each test its own resource directory and captured log, then puts back the process-wide
// state it changed: log sink, audio, resource directory and driver variable.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        m_dir = fs::temp_directory_path() / ("vendrix-audio-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "sounds");
        ASSERT_TRUE(writeFileAtomic(m_dir / "sounds/tap.wav", makeWav()));
        ASSERT_TRUE(writeFileAtomic(m_dir / "sounds/rock10.wav", makeWav(8820)));
        ASSERT_TRUE(writeFileAtomic(m_dir / "sounds/broken.wav", "RIFF....not a sound"));
        m_savedRes = baseDir(BaseDir::Resource);
        setBaseDir(BaseDir::Resource, m_dir);
        const char* drv = std::getenv("SDL_AUDIODRIVER");
        // An unset variable is held as an empty string, which TearDown turns back into unset.
        m_savedDriver = drv ? drv : "";
        // Audio is shut down before the test body picks its driver, so the choice isn't made too
        // late.
        audio::shutdown();
        Clock::get().reset();
        setLogSink([this](std::string_view l) { m_log.emplace_back(l); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must go before m_log is destroyed.
        setLogSink(nullptr);
        audio::shutdown();
        setBaseDir(BaseDir::Resource, m_savedRes);
        if (m_savedDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", m_savedDriver.c_str(), 1);
        fs::remove_all(m_dir);
    }
    bool logged(std::string_view part) const {
        for (const auto& l : m_log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    fs::path m_dir, m_savedRes;
    std::string m_savedDriver;
    std::vector<std::string> m_log;
};

TEST_F(AudioTest, SoundsLoadOnceAndOverlapOnFreeChannels) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio::init());
    auto tap = audio::loadSound("sounds/tap.wav");
    ASSERT_TRUE(tap);
    EXPECT_TRUE(tap->isAudible());
    // Compares pointers: a second load of the same path must return the same object.
    EXPECT_EQ(audio::loadSound("sounds/tap.wav"), tap);

    int a = audio::play(tap);
    int b = audio::play(tap);
    int c = audio::play(audio::loadSound("sounds/rock10.wav"), 2);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_GT(c, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(audio::isPlaying(c));
    // c is above 0, yet stop(0) must end it too, so 0 isn't taken as a single channel here.
    audio::stop(0);
    EXPECT_FALSE(audio::isPlaying(c));
    // Stopping leaves the record intact, in call order, so index 2 is the third play.
    ASSERT_EQ(audio::plays().size(), 3u);
    EXPECT_EQ(audio::plays()[2].file, "sounds/rock10.wav");
    EXPECT_EQ(audio::plays()[2].loops, 2);
}

TEST_F(AudioTest, EachPlayRecordsFileVolumeAndTime) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto tap = audio::loadSound("sounds/tap.wav");
    audio::setMasterVolume(0.4);
    audio::play(tap);
    Clock::get().advanceTo(500);
    audio::setMasterVolume(1.7); // clamped
    audio::play(tap);
    ASSERT_EQ(audio::plays().size(), 2u);
    // The later volume change must not alter the first record, which keeps 0.4.
    EXPECT_DOUBLE_EQ(audio::plays()[0].volume, 0.4);
    EXPECT_DOUBLE_EQ(audio::plays()[0].timeMs, 0);
    EXPECT_DOUBLE_EQ(audio::plays()[1].volume, 1.0);
    EXPECT_DOUBLE_EQ(audio::plays()[1].timeMs, 500);
    audio::clearPlays();
    EXPECT_TRUE(audio::plays().empty());
}

TEST_F(AudioTest, MissingOrBrokenFilesGiveNoSoundAndALine) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(audio::loadSound("sounds/absent.wav"), nullptr);
    EXPECT_TRUE(logged("absent.wav"));
    EXPECT_EQ(audio::loadSound("sounds/broken.wav"), nullptr);
    EXPECT_TRUE(logged("broken.wav"));
    // A null sound returns 0 and leaves no record, unlike a silent sound, which returns 0 but is
    // recorded.
    EXPECT_EQ(audio::play(nullptr), 0);
    EXPECT_TRUE(audio::plays().empty());
}

TEST_F(AudioTest, WithoutAnAudioDeviceSoundsAreSilentButRecorded) {
    // SDL has no driver of this name, so opening audio fails even on a machine with a sound
    // device.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(audio::init());
    EXPECT_FALSE(audio::isAvailable());
    EXPECT_TRUE(logged("no audio device"));
    auto tap = audio::loadSound("sounds/tap.wav");
    ASSERT_TRUE(tap);
    EXPECT_FALSE(tap->isAudible());
    audio::setMasterVolume(0.25);
    EXPECT_EQ(audio::play(tap), 0);
    // Stopping and querying must also work with no device open.
    audio::stop(0);
    EXPECT_FALSE(audio::isPlaying(1));
    ASSERT_EQ(audio::plays().size(), 1u);
    EXPECT_EQ(audio::plays()[0].file, "sounds/tap.wav");
    EXPECT_DOUBLE_EQ(audio::plays()[0].volume, 0.25);
    EXPECT_EQ(audio::plays()[0].channel, 0);
}

} // namespace
