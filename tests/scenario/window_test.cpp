// The game in a real window: the binary runs on a virtual X display (Xvfb) with the window video
// driver instead of the tests' offscreen one, plays Start through the shelf and the map to a
// level, takes a picture of the window, and leaves with the back key, screen by screen, until the
// game closes itself. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An X server of its own on a display number no other test run uses, stopped by its pid.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const fs::path& dir) {
        number = 100 + (::getpid() % 800);
        while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            ++number;
        m_pid = ::fork();
        if (m_pid == 0) {
            std::string display = ":" + std::to_string(number);
            std::string log = (dir / "xvfb.log").string();
            std::freopen(log.c_str(), "w", stderr);
            // The server and the keymap compiler it runs are system programs: the sanitizer
            // runtime the tests preload is not theirs.
            ::unsetenv("LD_PRELOAD");
            ::execl(kXvfb, "Xvfb", display.c_str(), "-screen", "0", "720x1280x24", "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The server is ready once its socket exists.
        for (int i = 0; i < 200 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~VirtualDisplay() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready() const { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    int number = 0;

  private:
    pid_t m_pid = -1;
};

// Runs the game in a 540 x 960 window of the display with the script, its documents and log in
// dir, and expects it to end by itself with 0. The window driver replaces the offscreen one the
// test environment sets; a stuck game is stopped after a while instead of holding the suite.
void playInWindow(const VirtualDisplay& x, const fs::path& dir, const json& script,
                  const std::string& extra = "") {
    auto scriptFile = dir / "script.json";
    ASSERT_TRUE(vendrix::engine::writeFileAtomic(scriptFile, script.dump(2)));
    std::string cmd = "env DISPLAY=:" + std::to_string(x.number) +
                      " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 120 " +
                      std::string(VENDRIX_BIN) + " --size 540x960 --data-dir " +
                      (dir / "data").string() + " " + extra + " --script " + scriptFile.string() +
                      " > " + (dir / "game.log").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    auto log = vendrix::engine::readFile(dir / "game.log").value_or("");
    ASSERT_TRUE(WIFEXITED(rc)) << log;
    ASSERT_EQ(WEXITSTATUS(rc), 0) << log;
}

TEST(Window, StartLeadsToALevelAndTheBackKeyLeavesTheGame) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed";
    auto dir = vendrix::testing::outDir("window");
    VirtualDisplay x(dir);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";

    auto shot = dir / "board_window.png";
    auto dump = dir / "board_dump.json";
    json script = json::array({
        {{"wait_until", {{"object", "startButton"}}}, {"timeout", 30000}},
        // Start has popped in 2.5 s after the menu was built.
        {{"wait", 3500}},
        {{"tap", "startButton"}},
        {{"wait_until", {{"scene", "scene_books"}}}, {"timeout", 30000}},
        // The shelf and the map take taps once their entrances have played.
        {{"wait", 4000}},
        {{"tap", "bookTap1"}},
        {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 30000}},
        {{"wait", 4000}},
        {{"tap", "tapArea_1"}},
        {{"wait_until", {{"scene", "scene_board"}}}, {"timeout", 30000}},
        {{"wait", 800}},
        {{"shot", shot.string()}},
        {{"dump", dump.string()}},
        // Back: the map, the shelf, the menu, then the game closes.
        {{"key", "back"}},
        {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 30000}},
        {{"wait", 1500}},
        {{"key", "back"}},
        {{"wait_until", {{"scene", "scene_books"}}}, {"timeout", 30000}},
        {{"wait", 1500}},
        {{"key", "back"}},
        {{"wait_until", {{"scene", "scene_main_menu"}}}, {"timeout", 30000}},
        {{"wait", 1500}},
        {{"key", "back"}},
    });
    ASSERT_NO_FATAL_FAILURE(playInWindow(x, dir, script));

    // The level was showing when the picture was taken, in a window, not headless.
    auto facts = vendrix::testing::readJson(dump);
    ASSERT_TRUE(facts.is_object());
    EXPECT_NE(facts["scenes"].dump().find("scene_board"), std::string::npos);
    EXPECT_NE(facts["startup"].dump().find("mainMenu"), std::string::npos);

    // The picture is the window's size and shows the level's number on its dark screen.
    SDL_Surface* raw = IMG_Load(shot.string().c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 540);
    EXPECT_EQ(img->h, 960);
    int bright = 0, dark = 0;
    auto* px = static_cast<const uint8_t*>(img->pixels);
    for (int y = 0; y < img->h; y += 4)
        for (int x0 = 0; x0 < img->w; x0 += 4) {
            const uint8_t* p = px + y * img->pitch + x0 * 4;
            int sum = p[0] + p[1] + p[2];
            if (sum > 600) ++bright;
            if (sum < 200) ++dark;
        }
    SDL_FreeSurface(img);
    EXPECT_GT(dark, 100);
    EXPECT_GT(bright, 20);
}

// A player in a window sees an ad the stand-in shows: with no ads script it stays for the
// deployment's length, offers its close after the skip time and then ends watched (a rewarded
// video pays).
TEST(Window, AnAdStaysItsLengthThenClosesWatched) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed";
    auto dir = vendrix::testing::outDir("window_ad");
    VirtualDisplay x(dir);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    auto config = dir / "deployment.json";
    ASSERT_TRUE(vendrix::engine::writeFileAtomic(
        config, R"({"adPlaceholderSec": {"show": 3, "skip": 1.5}})"));
    auto at = [&](const char* name) { return (dir / name).string(); };
    json script = json::array({
        {{"wait_until", {{"object", "startButton"}}}, {"timeout", 30000}},
        {{"set", {{"VidwatchedFor", "coins"}}}},
        {{"wait", 3000}},
        {{"dump", at("before.json")}},
        {{"ads", {{"show", "video"}}}},
        {{"wait", 700}},
        {{"dump", at("early.json")}},
        {{"wait", 1500}},
        {{"dump", at("skippable.json")}},
        {{"wait", 2300}},
        {{"dump", at("after.json")}},
        // The bare menu: the back key closes the game.
        {{"key", "back"}},
    });
    ASSERT_NO_FATAL_FAILURE(playInWindow(x, dir, script, "--config " + config.string()));

    auto read = [&](const char* name) { return vendrix::testing::readJson(dir / name); };
    auto before = read("before.json"), early = read("early.json"),
         skippable = read("skippable.json"), after = read("after.json");
    ASSERT_TRUE(before.is_object() && early.is_object() && skippable.is_object() &&
                after.is_object());
    EXPECT_EQ(early["platform"]["ads"]["open"]["kind"], "rewardedVideo") << "it stays";
    EXPECT_TRUE(vendrix::testing::findNamed(early["tree"], "adPlaceholder"));
    EXPECT_FALSE(vendrix::testing::findNamed(early["tree"], "adClose"));
    EXPECT_EQ(skippable["platform"]["ads"]["open"]["kind"], "rewardedVideo");
    EXPECT_TRUE(vendrix::testing::findNamed(skippable["tree"], "adClose"));
    EXPECT_TRUE(after["platform"]["ads"]["open"].is_null()) << "closed after its 3 s";
    EXPECT_EQ(before["wallet"]["events"], json::array());
    ASSERT_EQ(after["wallet"]["events"].size(), 1u);
    EXPECT_EQ(after["wallet"]["events"][0]["src"], "video") << "watched to the end: it paid";
    EXPECT_EQ(after["wallet"]["events"][0]["change"], json({{"coins", 10}}));
}

} // namespace
