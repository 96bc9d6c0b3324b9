// Praise decisions on the device clock: the cool-down and the per-level limits, streaks in time
// and in a row, struggles, what a miss or a swipe breaks, and the word picks.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "board/BravoText.h"
#include "engine/clock.h"
#include "support/remote_values.h"

using namespace vendrix;
using BravoText::Mode;

namespace {

constexpr double kStart = 1'700'000'000;

class BravoTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Clock::get().reset();
        engine::Clock::get().setDeviceStart(kStart);
        engine::Clock::get().seed(11);
        BravoText::resetForNewRun();
    }
    void TearDown() override { BravoText::resetForNewRun(); }
    // Moves the device clock to a whole number of seconds after the level's start.
    void at(double seconds) {
        double ms = seconds * 1000;
        if (ms > engine::Clock::get().nowMs()) engine::Clock::get().advanceTo(ms);
    }

    // One step of a level: at a second, a found answer ('c'), a miss ('w') or a swipe ('s'),
    // with the praise the found answer should bring ("-" for none).
    struct Step {
        double second;
        char what;
        std::string answer;
        std::string expect = "-";
    };
    void play(int level, const std::vector<std::string>& answers, const std::vector<Step>& steps) {
        at(0);
        BravoText::newlevel(level, answers);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            at(s.second);
            if (s.what == 'c') {
                auto mode = BravoText::correctAnswer(s.answer);
                std::string got = mode ? std::string(BravoText::modeName(*mode)) : "-";
                EXPECT_EQ(got, s.expect) << "step " << i + 1 << " at " << s.second << " s";
            } else if (s.what == 'w') {
                BravoText::wrongAnswer(s.answer);
            } else {
                BravoText::swipedQuestion(s.answer);
            }
        }
    }
    static std::vector<Step> misses(double second, const std::string& answer, int n) {
        return std::vector<Step>(static_cast<size_t>(n), Step{second, 'w', answer});
    }
    static std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    testing_support::RemoteValues remote;
};

} // namespace

TEST_F(BravoTextTest, StreakWindowTable) {
    struct Case {
        std::vector<long long> times;
        bool streak;
    };
    const Case cases[] = {
        {{100, 105, 110}, true},
        {{100, 105, 111}, false},
        {{100, 105}, false},
        {{90, 100, 105, 110}, true}, // the oldest dropped
        {{}, false},
    };
    for (const auto& c : cases) {
        StreakInTime w(3);
        for (auto t : c.times)
            w.registerAt(t);
        EXPECT_EQ(w.streakInTime(10), c.streak) << c.times.size();
        EXPECT_LE(w.count(), 3);
    }
}

// The only normal praise goes to the longest answer ("طويلة جدا"), the level's other answer
// ("أ") being left out when there are only two.
TEST_F(BravoTextTest, CoolDownAndLimitsWithTheDefaults) {
    const std::string L = "طويلة جدا", X = "كلمة", S = "صعبة";
    play(5, {L, "أ"},
         join({{{5, 'c', L, "-"}, // the level's start counts as a praise: 10 s must pass
                {6, 'w', X},
                {12, 'c', L, "normal"},
                {13, 'w', X},
                {20, 'c', L, "-"}, // 8 s after the last praise
                {21, 'w', X},
                {23, 'c', L, "normal"},
                {24, 'w', X},
                {40, 'c', L, "-"}}, // two normal praises in a level at most
               misses(41, S, 4),
               {{45, 'c', S, "struggle"}},
               misses(46, S, 4),
               {{50, 'c', S, "struggle"}}, // the fourth praise: the total limit
               misses(51, S, 4),
               {{55, 'c', S, "-"},
                // After the total, only a timed streak is praised; four in a row are not.
                {70, 'c', "ب", "-"},
                {71, 'c', "ت", "-"},
                {72, 'c', "ث", "streak"},
                {80, 'c', "ج", "-"},
                {100, 'c', "ح", "-"},
                {120, 'c', "خ", "-"},
                {140, 'c', "د", "-"}}}));
    EXPECT_EQ(BravoText::state().normalCount, 2);
    EXPECT_EQ(BravoText::state().struggleCount, 2);
    EXPECT_EQ(BravoText::state().totalCount, 5);
    // Every found answer still clears the misses, so the hint button is animated again at the
    // third and sixth miss after it.
    auto first = BravoText::wrongAnswer(S);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, std::make_pair(1, 1));
}

TEST_F(BravoTextTest, StreaksInARowAndInTimeAndWhatBreaksThem) {
    play(5, {"طويلة جدا", "أ"},
         {{100, 'c', "ا", "-"},
          {200, 'c', "ب", "-"},
          {300, 'c', "ت", "-"},
          {400, 'c', "ث", "streak"}, // the fourth in a row without a miss
          {500, 'c', "ج", "-"},
          {600, 'c', "ح", "-"},
          {650, 'w', "خ"}, // a miss breaks the run
          {700, 'c', "د", "-"},
          {800, 'c', "ذ", "-"},
          {900, 'c', "ر", "-"},
          {1000, 'c', "ز", "streak"},
          {1100, 'c', "س", "-"},
          {1101, 'c', "ش", "-"},
          {1102, 's', "ش"}, // a swipe empties the window
          {1103, 'c', "ص", "-"},
          {1104, 'c', "ض", "-"},
          {1105, 'c', "ط", "streak"}}); // three within 10 s
}

TEST_F(BravoTextTest, LevelOneHasNoNormalPraiseButStruggles) {
    play(1, {"طويلة جدا", "أ"},
         join({{{30, 'c', "طويلة جدا", "-"}}, misses(31, "ا", 5), misses(32, "ب", 5)}));
    auto counts = BravoText::wrongAnswer(std::nullopt);
    EXPECT_FALSE(counts) << "a miss without an answer is ignored";
    EXPECT_EQ(BravoText::state().totalMisses, 10);
    EXPECT_EQ(BravoText::state().missesPerAnswer.at("ب"), 5);
    auto mode = BravoText::correctAnswer("ت"); // 10 misses since the last found answer
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, Mode::Struggle);
}

TEST_F(BravoTextTest, EligibleAnswersAreTheLongestAndRandomOthers) {
    remote.set("bravoRandomLimit", 3);
    BravoText::resetForNewRun();
    BravoText::newlevel(4, {"أ", "بب", "ججججج", "دد", "هه"});
    const auto& e = BravoText::state().eligible;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e.back(), "ججججج");
    EXPECT_NE(e[0], e[1]);
    BravoText::newlevel(1, {"أ", "بب"});
    EXPECT_TRUE(BravoText::state().eligible.empty());
}

TEST_F(BravoTextTest, WordListsAndPicks) {
    struct Sizes {
        Mode mode;
        size_t list1, list2;
    };
    for (auto [mode, n1, n2] :
         {Sizes{Mode::Normal, 11, 9}, Sizes{Mode::Streak, 5, 9}, Sizes{Mode::Struggle, 3, 6}}) {
        EXPECT_EQ(BravoText::wordList(mode, 1).size(), n1);
        EXPECT_EQ(BravoText::wordList(mode, 2).size(), n2);
        for (int list : {1, 2})
            for (auto& w : BravoText::wordList(mode, list)) {
                std::istringstream in(w);
                int words = 0;
                for (std::string part; in >> part;)
                    ++words;
                EXPECT_GE(words, 1);
                EXPECT_LE(words, 3) << w;
            }
    }
    auto fromNormal = [](const std::string& w) {
        for (int list : {1, 2})
            for (auto& n : BravoText::wordList(Mode::Normal, list))
                if (n == w) return true;
        return false;
    };
    struct Skip {
        int percent;
        int minSwapped, maxSwapped; // of 1000 streak picks
    };
    for (auto [percent, lo, hi] : {Skip{0, 0, 0}, Skip{100, 950, 999}}) {
        remote.set("SkipStreakPraiseProb", percent);
        int swapped = 0;
        for (int i = 0; i < 1000; ++i)
            swapped += fromNormal(BravoText::pickWord(Mode::Streak));
        EXPECT_GE(swapped, lo) << percent;
        EXPECT_LE(swapped, hi) << percent;
    }
    remote.set("bravoFormalProb", 100);
    for (int i = 0; i < 50; ++i) {
        auto w = BravoText::pickWord(Mode::Struggle);
        auto& l1 = BravoText::wordList(Mode::Struggle, 1);
        EXPECT_NE(std::find(l1.begin(), l1.end(), w), l1.end());
    }
}
