#include "ui/Sounds.h"

#include "../core/core_fixture.h"
#include "engine/audio.h"
#include "engine/runtime.h"

namespace vendrix::test {
namespace {

class SoundsTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::resetEngine();
        engine::audio::clearPlays();
    }
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (auto& p : engine::audio::plays())
            out.push_back(p.file.substr(p.file.rfind('/') + 1));
        return out;
    }
};

TEST_F(SoundsTest, TheSwitchIsReadWhenTheSoundStarts) {
    Sounds::play(Sounds::tap);
    Sounds::play(Sounds::coinCollect, 0.0); // from a timer, not at once
    EXPECT_EQ(played(), std::vector<std::string>{"tap4.mp3"});
    engine::Runtime::get().runVirtualFor(50);
    EXPECT_EQ(played(), (std::vector<std::string>{"tap4.mp3", "correct_coin.mp3"}));
    EXPECT_DOUBLE_EQ(engine::audio::plays().back().volume, 0.6);

    Sounds::play(Sounds::tap, 100.0);
    app_settings::set(app_settings::soundOn, false); // switched off before the delay ends
    engine::Runtime::get().runVirtualFor(200);
    Sounds::play(Sounds::tap);
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(SoundsTest, ListsAreTakenInTurn) {
    const std::vector<std::string> two = {"Collect Coins 2.mp3", "h9.mp3"};
    Sounds::play(two);
    Sounds::play(two);
    Sounds::play(two);
    auto p = played();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(p[0], p[1]);
    EXPECT_EQ(p[0], p[2]);
}

} // namespace
} // namespace vendrix::test
