// Native stand-ins: engine-drawn alerts, which addresses openURL lets through, the exit request
// and the status bar.
#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/native.h"

using namespace vendrix::engine;

namespace {

using AlertPtr = native::AlertPtr;

// Each test gets its own display as the current one, native state reset on both sides, and every
// log line captured in m_log.
class NativeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_display = std::make_unique<Display>(*deviceProfile("android-phone"));
        Display::setCurrent(m_display.get());
        native::reset();
        setLogSink([this](std::string_view l) { m_log.emplace_back(l); });
    }
    void TearDown() override {
        // The sink captures this, so it has to be detached before the fixture and its m_log are
        // destroyed.
        setLogSink(nullptr);
        native::reset();
        Display::setCurrent(nullptr);
    }
    // Sends a tap straight to the named child, bypassing hit-testing, and returns the listener's
    // answer. A missing child also gives false, so a false result alone does not tell the two
    // cases apart.
    static bool tap(const AlertPtr& a, const std::string& name) {
        auto obj = a->findByName(name);
        if (!obj) return false;
        Event e;
        e.name = "tap";
        e.numTaps = 1;
        return obj->dispatchEvent(e);
    }
    std::unique_ptr<Display> m_display;
    std::vector<std::string> m_log;
};

TEST_F(NativeTest, AlertAnswersOnceWithTheTappedButton) {
    std::vector<native::AlertEvent> heard;
    bool goneWhenHeard = false;
    // Declared before the call because the listener captures it by reference. That works only
    // because the listener runs on a later tap, after showAlert has returned and a has been
    // assigned.
    AlertPtr a;
    a = native::showAlert("تنبيه", "هل تريد الخروج؟", {"نعم", "لا"},
                          [&](const native::AlertEvent& e) {
                              heard.push_back(e);
                              goneWhenHeard = a->isRemoved();
                          });
    // Child positions count from 1, so this is the only alert on the top layer.
    EXPECT_EQ(m_display->top()->indexOf(a.get()), 1);
    auto dump = a->dump();
    EXPECT_EQ(dump["title"], "تنبيه");
    EXPECT_EQ(dump["message"], "هل تريد الخروج؟");
    EXPECT_EQ(dump["buttons"], nlohmann::json({"نعم", "لا"}));
    EXPECT_EQ(native::openAlerts().size(), 1u);

    EXPECT_TRUE(tap(a, "alertButton2"));
    EXPECT_FALSE(tap(a, "alertButton1")); // gone: its listeners went with it
    // The test's pointer keeps the alert object usable after removal; a press on an answered alert
    // is refused and the listener is not called again.
    EXPECT_FALSE(a->press(1));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].action, "clicked");
    EXPECT_EQ(heard[0].index, 2);
    // The alert leaves the screen before its listener runs, so a listener already sees it as
    // removed.
    EXPECT_TRUE(goneWhenHeard);
    EXPECT_EQ(m_display->top()->numChildren(), 0);
    EXPECT_TRUE(native::openAlerts().empty());
}

TEST_F(NativeTest, AlertIsModalAndCanBeCancelled) {
    std::vector<native::AlertEvent> heard;
    auto a =
        native::showAlert("t", "m", {}, [&](const native::AlertEvent& e) { heard.push_back(e); });
    // An empty button list still yields one button, so the alert can be answered.
    EXPECT_EQ(a->buttons(), std::vector<std::string>{"OK"});
    // The dimmer covers the whole screen and swallows touches and taps.
    auto dim = a->findByName("alertDimmer");
    ASSERT_TRUE(dim);
    Bounds b = dim->contentBounds();
    // The small tolerance absorbs floating-point rounding at the screen edges.
    EXPECT_LE(b.xMin, m_display->screenOriginX() + 1e-9);
    EXPECT_GE(b.xMax, m_display->screenOriginX() + m_display->actualContentWidth() - 1e-9);
    EXPECT_TRUE(tap(a, "alertDimmer"));
    Event touch;
    touch.name = "touch";
    touch.phase = "began";
    EXPECT_TRUE(dim->dispatchEvent(touch));
    EXPECT_TRUE(heard.empty());

    native::cancelAlert(a);
    // The second cancel must do nothing: the listener hears one event, with index 0 because
    // buttons count from 1 and none was pressed.
    native::cancelAlert(a);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].action, "cancelled");
    EXPECT_EQ(heard[0].index, 0);
}

TEST_F(NativeTest, ThreeButtonsStackAndNewAlertsGoOnTop) {
    auto first = native::showAlert("a", "b", {"x", "y", "z"});
    double y1 = first->findByName("alertButton1")->y, y3 = first->findByName("alertButton3")->y;
    EXPECT_GT(y3, y1);
    // Three buttons share an x and differ in y, forming a column; the two buttons of the next
    // alert share a y, forming a row.
    EXPECT_EQ(first->findByName("alertButton1")->x, first->findByName("alertButton3")->x);
    auto second = native::showAlert("c", "d", {"p", "q"});
    EXPECT_EQ(second->findByName("alertButton1")->y, second->findByName("alertButton2")->y);
    EXPECT_EQ(m_display->top()->indexOf(second.get()), 2);
    // Open alerts are listed oldest first, matching their order on the top layer.
    EXPECT_EQ(native::openAlerts(), (std::vector<AlertPtr>{first, second}));
}

TEST_F(NativeTest, OpenUrlLetsOnlyWebAndMailAddressesThrough) {
    std::vector<std::string> launched;
    native::setUrlLauncher([&](const std::string& u) { launched.push_back(u); });
    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://example.org/app?id=1", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"mailto:support@example.org?subject=hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"itms-apps://itunes/app", false},
        {"http:example.org", false},
        {"https:///path", false},
        {"mailto:", false},
        {"", false},
        {"example.org", false},
        {"https://example.org/\nrm", false},
    };
    int accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        m_log.clear();
        EXPECT_EQ(native::openURL(c.url), c.accepted);
        // A refusal must leave a log line and an accepted address none, so an empty log equals
        // acceptance.
        EXPECT_EQ(m_log.empty(), c.accepted);
        accepted += c.accepted;
    }
    EXPECT_EQ(native::openedUrls().size(), static_cast<size_t>(accepted));
    // The launcher receives exactly the accepted addresses, in order; refused ones never reach it.
    EXPECT_EQ(launched, native::openedUrls());
    // Spaces in mail subjects are escaped rather than refused.
    EXPECT_TRUE(native::openURL("mailto:a@example.org?subject=two words"));
    EXPECT_EQ(native::openedUrls().back(), "mailto:a@example.org?subject=two%20words");
}

TEST_F(NativeTest, ExitRequestAndStatusBar) {
    int handled = 0;
    EXPECT_FALSE(native::exitRequested());
    native::setExitHandler([&] { ++handled; });
    native::requestExit();
    EXPECT_TRUE(native::exitRequested());
    // The handler runs inside requestExit, not on a later step.
    EXPECT_EQ(handled, 1);

    EXPECT_FALSE(native::isStatusBarHidden());
    native::setStatusBarHidden(true);
    EXPECT_TRUE(native::isStatusBarHidden());
    native::reset();
    EXPECT_FALSE(native::exitRequested());
    EXPECT_FALSE(native::isStatusBarHidden());
}

} // namespace
