// The reminder scheduler on a fixed clock with the scripted notification service: the slots of a
// new player and of a Thursday-evening player, midnight from 23:30 on, quiet hours, when answers
// and level starts replace the reminders (all, some or none), simple mode, the reminders of an
// earlier run, and the permission pre-prompt.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "board/puzzles.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "social/NotiContent.h"
#include "social/NotificationManager.h"
#include "social/social_fixture.h"
#include "ui/popup.h"

using namespace vendrix;
namespace NM = vendrix::NotificationManager;
using json = nlohmann::json;

namespace {

constexpr double kHour = 3600;

class RemindersTest : public test::SocialTest {
  protected:
    void SetUp() override {
        SocialTest::SetUp();
        engine::Display::setCurrent(&display);
        noti->setEnabled(true);
        NM::resetForNewRun();
        engine::Clock::get().seed(7);
        at("2026-03-02T10:00:00"); // a Monday
    }
    void TearDown() override {
        NM::resetForNewRun();
        puzzle.reset();
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
        SocialTest::TearDown();
    }
    // The device clock at a local date-time (the network clock is not synced, so it follows).
    static void at(const char* iso) {
        auto t = engine::parseIsoTime(iso);
        ASSERT_TRUE(t);
        auto& c = engine::Clock::get();
        c.setUtcOffsetSeconds(0);
        c.setDeviceStart(t->localSeconds - c.nowMs() / 1000);
    }
    static void later(double seconds) { engine::Clock::get().shiftDevice(seconds); }
    void setRemote(const std::string& key, const json& value) {
        remote->setActive(key, value.dump());
        app_configuration::resetForNewRun();
        NotiContent::resetForNewRun();
    }
    FillPuzzle& level(int n) {
        auto built = Puzzle::create(*puzzles::get(n));
        EXPECT_TRUE(built.puzzle) << built.error;
        puzzle = std::move(built.puzzle);
        return *puzzle;
    }
    json noteData() const { return readDocJson(NM::kFileName); }
    std::vector<platform::LocalNotification> pending() const { return noti->pending(); }
    std::vector<double> delaysHours() const {
        std::vector<double> out;
        for (const auto& n : pending())
            out.push_back(n.seconds / kHour);
        return out;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& n : pending())
            out.push_back(n.id);
        return out;
    }
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        const json data = noteData();
        for (const auto& e : data["pendingNotifications"])
            out.push_back(e["type"].get<std::string>());
        return out;
    }
    static NM::LocalSeconds localOf(const char* iso) {
        return static_cast<NM::LocalSeconds>(engine::parseIsoTime(iso)->localSeconds) +
               719162LL * NM::kDay;
    }
    std::vector<std::string> analytics(const std::string& category) {
        std::vector<std::string> out;
        for (const auto& e : events())
            if (e["name"] == "custom_event" && e["fields"]["category"] == category)
                out.push_back(e["fields"]["action"].get<std::string>());
        return out;
    }

    engine::Display display{engine::currentDevice()};
    std::unique_ptr<FillPuzzle> puzzle;
};

TEST_F(RemindersTest, ANewPlayerGetsEightRemindersAtTheDefaultHours) {
    NM::firstScheduleEver();
    EXPECT_EQ(delaysHours(), (std::vector<double>{24, 72, 168, 336, 504, 672, 840, 1008}));
    // No level reported yet: the questions tease level 1, the progress slot goes general.
    EXPECT_EQ(types(), (std::vector<std::string>{"general", "question", "question", "general",
                                                 "general", "question", "general", "question"}));
    const auto list = pending();
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const json& o = list[i].options;
        EXPECT_EQ(o["badge"], 1);
        EXPECT_EQ(o["sound"], "noti.mp3");
        EXPECT_FALSE(o["alert"].get<std::string>().empty());
        EXPECT_EQ(o["custom"]["messageType"], types()[i]);
        if (types()[i] == "question") {
            EXPECT_EQ(o["custom"]["levelId"], 1);
        }
    }
    const json data = noteData();
    EXPECT_EQ(data["lastScheduleTime"], localOf("2026-03-02T10:00:00"));
    EXPECT_EQ(data["reminderIds"], json(ids()));
    // Once placed, the first schedule does not come again.
    NM::firstScheduleEver();
    EXPECT_EQ(pending().size(), 8u);
}

TEST_F(RemindersTest, AThursdayEveningPlayerGetsThursdayEvenings) {
    // Tuesday: the next day holds no Thursday, the three-day window holds one, the week's
    // window none. Wednesday: the next day's window holds it.
    struct Case {
        const char* now;
        std::vector<const char*> firstThree;
        std::vector<const char*> weekly;
    };
    const std::vector<const char*> fromTuesday = {"2026-03-19T21:00:00", "2026-03-26T21:00:00",
                                                  "2026-04-02T21:00:00", "2026-04-09T21:00:00",
                                                  "2026-04-16T21:00:00", "2026-04-23T21:00:00"};
    const Case cases[] = {
        {"2026-03-03T10:00:00",
         {"2026-03-04T10:00:00", "2026-03-05T21:00:00", "2026-03-10T10:00:00"},
         fromTuesday},
        {"2026-03-04T10:00:00",
         {"2026-03-05T21:00:00", "2026-03-07T10:00:00", "2026-03-11T10:00:00"},
         fromTuesday},
    };
    const std::vector<std::string> kinds = {"next_day",
                                            "three_days",
                                            "after_week",
                                            "next_weeks_best_hour",
                                            "next_weeks_best_hour",
                                            "next_weeks_best_hour",
                                            "next_weeks_best_day",
                                            "next_weeks_best_day",
                                            "next_weeks_best_day"};
    const json stats = {{"th_21", 6}, {"th_20", 2}, {"m_9", 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.now);
        auto patterns = NM::activityPatterns(stats, 3, std::nullopt);
        ASSERT_EQ(patterns.size(), 1u) << "below the threshold counts for nothing";
        auto slots = NM::slotList(patterns, localOf(k.now), NM::Config{});
        ASSERT_EQ(slots.size(), 9u);
        for (size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(NM::toString(slots[i].kind), kinds[i]);
            const char* want = i < 3 ? k.firstThree[i] : k.weekly[i - 3];
            EXPECT_EQ(slots[i].at, localOf(want));
        }
    }

    // Through the stored stats, the reminders are nine with these delays.
    at("2026-03-04T10:00:00");
    DataSaver(NM::kFileName).set("activityStats", stats);
    NM::resetForNewRun();
    NM::firstScheduleEver();
    ASSERT_EQ(pending().size(), 9u);
    EXPECT_EQ(pending()[0].seconds, 35 * kHour);
    EXPECT_EQ(pending()[3].seconds, (15 * 24 + 11) * kHour);
}

TEST_F(RemindersTest, PlayFromHalfPastElevenCountsForMidnight) {
    const std::map<std::string, std::string> keys = {
        {"2026-03-05T20:45:00", "th_21"}, {"2026-03-05T20:29:59", "th_20"},
        {"2026-03-05T23:29:00", "th_23"}, {"2026-03-05T23:40:00", "th_24"},
        {"2026-03-06T00:10:00", "f_0"},   {"2026-03-01T12:30:00", "su_13"},
        {"2026-03-07T06:00:00", "sa_6"}};
    for (const auto& [iso, key] : keys)
        EXPECT_EQ(NM::activityKey(localOf(iso.c_str())), key) << iso;

    // Thursday 23:40, often: the reminders fall at the following midnights, a week apart.
    auto patterns = NM::activityPatterns({{"th_24", 5}}, 3, std::nullopt);
    auto slots = NM::slotList(patterns, localOf("2026-03-05T10:00:00"), NM::Config{});
    ASSERT_EQ(slots.size(), 9u);
    EXPECT_EQ(slots[0].at, localOf("2026-03-06T00:00:00"));
    for (size_t i = 3; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NM::weekdayOf(slots[i].at), 6) << "Friday";
        EXPECT_EQ(slots[i].at % NM::kDay, 0) << "midnight";
        if (i > 3) {
            EXPECT_EQ(slots[i].at - slots[i - 1].at, 7 * NM::kDay);
        }
    }

    // The moment is recorded under that key by a found answer.
    at("2026-03-05T23:40:00");
    NM::solvedQuestion(level(1), 1, "شمس", false);
    EXPECT_EQ(noteData()["activityStats"], json({{"th_24", 1}}));
    EXPECT_EQ(noteData()["lastActivityTime"], localOf("2026-03-05T23:40:00"));
    // Within two minutes a second answer records nothing more.
    later(119);
    NM::solvedQuestion(*puzzle, 1, "ماء", false);
    EXPECT_EQ(noteData()["activityStats"]["th_24"], 1);
    later(1);
    NM::solvedQuestion(*puzzle, 1, "أسد", false);
    EXPECT_EQ(noteData()["activityStats"]["th_24"], 2);
}

TEST_F(RemindersTest, QuietHoursTakeTheirHoursOut) {
    json stats = json::object();
    for (int h = 0; h <= 24; ++h)
        stats["w_" + std::to_string(h)] = 4;
    stats["x_3"] = 9;       // not a day
    stats["w_3b"] = 9;      // not an hour
    stats["w3"] = 9;        // no separator
    stats["sa_25"] = 9;     // past midnight
    stats["tu_5"] = "many"; // not a count
    struct Case {
        json quiet;
        std::vector<int> hours;
    };
    std::vector<int> all(25);
    for (int h = 0; h <= 24; ++h)
        all[static_cast<size_t>(h)] = h;
    const Case cases[] = {
        {json(), all},
        {{22, 7}, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {{5, 5}, {}},
        {{1, 4},
         [&] {
             std::vector<int> v;
             for (int h : all)
                 if (h < 1 || h >= 4) v.push_back(h);
             return v;
         }()},
        {{22}, all}, // not two numbers: no quiet hours
        {{22, "7"}, all},
        {{22, 7, 1}, all},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.quiet.dump());
        if (k.quiet.is_null())
            remote->setActive("NotiQuietHours", "");
        else
            remote->setActive("NotiQuietHours", k.quiet.dump());
        app_configuration::resetForNewRun();
        NM::resetForNewRun();
        DataSaver(NM::kFileName).set("activityStats", stats);
        NM::resetForNewRun();
        // What the schedule saw: the slots of one with that pattern.
        NM::schedule();
        std::vector<int> hours;
        std::optional<NM::QuietHours> quiet;
        if (k.quiet.is_array() && k.quiet.size() == 2 && k.quiet[1].is_number())
            quiet = NM::QuietHours{k.quiet[0].get<int>(), k.quiet[1].get<int>()};
        auto patterns = NM::activityPatterns(stats, 3, quiet);
        for (const auto& p : patterns) {
            EXPECT_EQ(p.day, 4) << "only Wednesday counts";
            for (const auto& h : p.hours)
                hours.push_back(h.hour);
        }
        std::sort(hours.begin(), hours.end());
        EXPECT_EQ(hours, k.hours);
        // With every hour quiet there is nothing to place by: eight default reminders.
        EXPECT_EQ(pending().size(), k.hours.empty() ? 8u : 9u);
    }
}

TEST_F(RemindersTest, AnswersAndLevelStartsReplaceTheRemindersWhenTheyShould) {
    FillPuzzle& p = level(1);
    NM::levelStarted(p, 1);
    ASSERT_EQ(pending().size(), 8u) << "the first start places them";
    const auto first = ids();

    // 5 s later an answer that does not finish the level changes nothing.
    later(5);
    NM::solvedQuestion(p, 1, "كتاب", false);
    EXPECT_EQ(ids(), first);
    // A level start within 20 minutes neither.
    later(1190);
    NM::levelStarted(p, 1);
    EXPECT_EQ(ids(), first);
    // Just past 20 minutes it replaces them all.
    later(10);
    NM::levelStarted(p, 1);
    auto second = ids();
    ASSERT_EQ(second.size(), 8u);
    for (int id : second)
        EXPECT_EQ(std::count(first.begin(), first.end(), id), 0);
    EXPECT_EQ(noteData()["lastScheduleTime"], NM::now());

    // An answer 30 minutes on replaces them all, whatever it is.
    later(1801);
    NM::solvedQuestion(p, 1, "غائب", false);
    auto third = ids();
    EXPECT_NE(third, second);
    EXPECT_EQ(third.size(), 8u);

    // The level's last answer replaces them: the question reminders are about level 1.
    later(20);
    const json during = noteData();
    for (const auto& e : during["pendingNotifications"])
        if (e["type"] == "question") {
            EXPECT_EQ(e["levelId"], 1);
        }
    NM::solvedQuestion(p, 1, "شمس", true);
    auto fourth = ids();
    EXPECT_NE(fourth, third);
    const json done = noteData();
    for (const auto& e : done["pendingNotifications"])
        if (e["type"] == "question") {
            EXPECT_EQ(e["levelId"], 2) << "the next level's teaser now";
            EXPECT_FALSE(e.contains("questionId"));
        }
    EXPECT_EQ(NM::state().levelPlaying, 1);
    EXPECT_FALSE(NM::state().puzzleLive);

    // The force switch at 0 (or below) never forces.
    setRemote("NotiForceRescheduleAfter", 0);
    later(4000);
    NM::solvedQuestion(p, 2, "غائب", false);
    EXPECT_EQ(ids(), fourth);
}

TEST_F(RemindersTest, SelectiveReplacementTouchesOnlyTheStaleReminders) {
    setRemote("NotiSelectiveReschedule", true);
    setRemote("NotiContentMap", json::array({"general", "question", "general", "general"}));
    FillPuzzle& p = level(1);
    NM::levelStarted(p, 1);
    ASSERT_EQ(types(), (std::vector<std::string>{"general", "question", "general", "general",
                                                 "general", "question", "general", "general"}));
    const auto before = pending();
    const json pendingBefore = noteData()["pendingNotifications"];
    const std::string named = pendingBefore[1]["questionId"].get<std::string>();
    auto find = [&](int id) {
        auto now = pending();
        return std::any_of(now.begin(), now.end(), [id](auto& n) { return n.id == id; });
    };

    // The answer that reminder 2 hints at replaces the reminders that name it, and only those.
    later(60);
    for (auto& c : puzzle->clues)
        if (c->answer == named) c->solved = true;
    NM::solvedQuestion(p, 1, named, false);
    ASSERT_EQ(pending().size(), 8u);
    for (size_t i = 0; i < before.size(); ++i) {
        const bool names = pendingBefore[i].value("questionId", "") == named;
        EXPECT_EQ(find(before[i].id), !names) << "reminder " << i + 1;
        if (names) {
            // The new one keeps its slot's time and hints at another answer.
            ASSERT_TRUE(NM::state().slots[i].id);
            auto now = pending();
            auto it = std::find_if(now.begin(), now.end(),
                                   [&](auto& n) { return n.id == *NM::state().slots[i].id; });
            ASSERT_NE(it, now.end());
            EXPECT_EQ(it->seconds, before[i].seconds - 60);
            EXPECT_NE(noteData()["pendingNotifications"][i]["questionId"], named);
        }
    }

    // Completing the level replaces the two question reminders, nothing else.
    later(60);
    const auto mid = pending();
    NM::solvedQuestion(p, 1, "x", true);
    int kept = 0;
    for (size_t i = 0; i < mid.size(); ++i)
        kept += find(mid[i].id) ? 1 : 0;
    EXPECT_EQ(kept, 6);
    EXPECT_EQ(noteData()["reminderIds"].size(), 8u);
    EXPECT_EQ(noteData()["reminderIds"], json(ids()));

    // After a restart the live slots are gone: the same kind of answer replaces them all.
    NM::resetForNewRun();
    later(60);
    auto old = ids();
    NM::solvedQuestion(p, 2, "x", true);
    EXPECT_EQ(pending().size(), 8u);
    for (int id : ids())
        EXPECT_EQ(std::count(old.begin(), old.end(), id), 0);

    // A slot already past falls back to the full schedule too.
    setRemote("NotiForceRescheduleAfter", 0);
    later(73 * kHour);
    old = ids();
    NM::solvedQuestion(p, 3, "x", true);
    EXPECT_EQ(pending().size(), 8u);
    for (int id : ids())
        EXPECT_EQ(std::count(old.begin(), old.end(), id), 0);
}

TEST_F(RemindersTest, TheSlotsAreWorkedOutAgainOnlyAfterFiveMinutes) {
    setRemote("NotiActivityThreshold", 1);
    FillPuzzle& p = level(1);
    NM::levelStarted(p, 1);
    ASSERT_EQ(pending().size(), 8u) << "no play counted yet";
    // A moment of play now makes Monday 10:00 an active hour, but the slots of 140 s ago hold.
    later(130);
    NM::solvedQuestion(p, 1, "شمس", false);
    ASSERT_EQ(noteData()["activityStats"], json({{"m_10", 1}}));
    later(10);
    NM::solvedQuestion(p, 1, "ماء", true);
    EXPECT_EQ(delaysHours().size(), 8u);
    EXPECT_EQ(pending()[0].seconds, 24 * kHour - 140);
    // Past five minutes they are worked out anew: nine, the weekly ones on Mondays at 10:00.
    later(320);
    NM::solvedQuestion(p, 2, "x", true);
    ASSERT_EQ(pending().size(), 9u);
    EXPECT_EQ(NM::weekdayOf(NM::state().slots[3].at), 2);
    EXPECT_EQ(NM::state().slots[3].at % NM::kDay, 10 * 3600);
}

TEST_F(RemindersTest, SimpleModePlacesEightGeneralRemindersAtEachStart) {
    setRemote("NotiSimpleMode", true);
    FillPuzzle& p = level(1);
    NM::levelStarted(p, 1);
    EXPECT_EQ(delaysHours(), (std::vector<double>{24, 72, 168, 336, 504, 672, 840, 1008}));
    for (const auto& n : pending()) {
        EXPECT_FALSE(n.options.contains("custom")) << n.options.dump();
        EXPECT_EQ(n.options["sound"], "noti.mp3");
    }
    EXPECT_EQ(noteData()["pendingNotifications"], json::array());
    const auto first = ids();
    later(5);
    NM::levelStarted(p, 1);
    EXPECT_EQ(pending().size(), 8u);
    EXPECT_NE(ids(), first) << "every start replaces the set";
    const auto second = ids();
    later(4000);
    NM::solvedQuestion(p, 1, "شمس", true);
    EXPECT_EQ(ids(), second) << "answers change nothing";
    EXPECT_FALSE(noteData().contains("activityStats")) << "and record nothing";
}

TEST_F(RemindersTest, NothingIsPlacedWhileNotificationsAreNotAllowed) {
    noti->setEnabled(false);
    FillPuzzle& p = level(1);
    NM::levelStarted(p, 1);
    later(200);
    NM::solvedQuestion(p, 1, "شمس", false);
    EXPECT_TRUE(pending().empty());
    EXPECT_FALSE(noteData().contains("lastScheduleTime"));
    EXPECT_EQ(noteData()["activityStats"].size(), 1u) << "play is still counted";
}

TEST_F(RemindersTest, AFullScheduleAfterARestartKeepsTheBooksNotice) {
    auto device = std::make_shared<platform::DesktopNotifications>();
    device->setEnabled(true);
    platform::setNotificationService(device);
    NM::firstScheduleEver();
    ASSERT_EQ(device->pending().size(), 8u);
    // The shelf's notice of a book that opens later.
    notifications_handler::NotificationOptions book;
    book.alert = "كتاب جديد";
    book.sound = "noti2.mp3";
    const int bookId = notifications_handler::scheduleNotification(5 * 24 * kHour, book);

    // A new run: the device still holds nine notifications, the scheduler nothing in memory.
    NM::resetForNewRun();
    auto again = std::make_shared<platform::DesktopNotifications>();
    again->setEnabled(true);
    platform::setNotificationService(again);
    ASSERT_EQ(again->pending().size(), 9u);
    later(1300);
    NM::levelStarted(level(1), 1);
    const auto list = again->pending();
    EXPECT_EQ(list.size(), 9u) << "eight reminders and the book's notice, never sixteen";
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](auto& n) { return n.id == bookId; }), 1);
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](auto& n) { return n.options["sound"] == "noti.mp3"; }),
              8);
    // And once more, in the same run.
    later(1300);
    NM::levelStarted(*puzzle, 1);
    EXPECT_EQ(again->pending().size(), 9u);
}

TEST_F(RemindersTest, ThePrePromptAsksOnceUnlessForced) {
    noti->setEnabled(false);
    useDevice("ios-phone");
    freshPlayerModules();
    noti->setEnabled(false);
    auto prompt = [&] { return display.rootPtr()->findByName("pushPrePrompt"); };

    EXPECT_TRUE(NM::askForPushNotificaiton(NM::Event::LEVEL));
    auto shown = std::dynamic_pointer_cast<popup::MessageContent>(prompt());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleText->text(), "لا تفوت أي فرصة للفوز 🏆");
    EXPECT_EQ(shown->textView->text(),
              "لا تفوت أي تحديث أو إشعار للعبة \nإضغط سماح/Allow ليصلك كل جديد!");
    EXPECT_EQ(noti->registrations(), 0) << "nothing asked before the player answers";
    frames(800);
    auto p = shown->positive->localToContent(0, 0);
    engine::Runtime::get().injectTouch("began", p.x, p.y);
    engine::Runtime::get().injectTouch("ended", p.x, p.y);
    frames(1500);
    EXPECT_FALSE(prompt());
    EXPECT_EQ(noti->registrations(), 1);
    EXPECT_EQ(analytics("noti_level"), (std::vector<std::string>{"noti_shown", "noti_positive"}));
    // The system's answer (iOS: looked at 13 s later) places the first reminders.
    EXPECT_TRUE(noti->pending().empty());
    frames(13000);
    EXPECT_EQ(noti->pending().size(), 8u);

    // Asked once: no pre-prompt again unless forced; a forced ask skips it.
    noti->setEnabled(false);
    EXPECT_FALSE(NM::askForPushNotificaiton(NM::Event::OPEN));
    EXPECT_FALSE(prompt());
    EXPECT_TRUE(NM::askForPushNotificaiton(NM::Event::OPEN, true));
    EXPECT_FALSE(prompt());
    EXPECT_EQ(noti->registrations(), 2);
    EXPECT_EQ(analytics("noti_open"), (std::vector<std::string>{"noti_forced"}));
    // Allowed already: nothing at all.
    noti->setEnabled(true);
    EXPECT_FALSE(NM::askForPushNotificaiton(NM::Event::PRIZE, true));
    ASSERT_EQ(NM::asks().size(), 2u);

    // A "no", or a close without answer, is reported as negative and asks nothing.
    app_settings::set(app_settings::notiAsked, nullptr);
    noti->setEnabled(false);
    EXPECT_TRUE(NM::askForPushNotificaiton(NM::Event::PRIZE));
    shown = std::dynamic_pointer_cast<popup::MessageContent>(prompt());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleText->text(), "مساعدات يوميّة 👍");
    frames(800);
    p = shown->negative->localToContent(0, 0);
    engine::Runtime::get().injectTouch("began", p.x, p.y);
    engine::Runtime::get().injectTouch("ended", p.x, p.y);
    frames(1500);
    EXPECT_EQ(analytics("noti_prize"), (std::vector<std::string>{"noti_shown", "noti_negative"}));
    EXPECT_EQ(noti->registrations(), 2);
}

} // namespace
