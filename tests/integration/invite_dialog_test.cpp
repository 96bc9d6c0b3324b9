// The invite dialog on the loopback peers, in the whole game: the short-link service sits behind
// the recording proxy. A guest's taps share nothing and send nothing. Signed in from the menu's
// Google strip, the player's first share makes one short link (stored in "QZ_DLG" with the
// player's own ID token); the shares of the next days, each with that day's network date, carry
// the same link without asking again, and only after three days is a new one made.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/share_service.h"
#include "platform/signin_providers.h"
#include "social/CurrentUserData.h"
#include "social/InviteDialog.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

const vt::Peers& peers() {
    return vt::Peers::get();
}

class InviteDialogOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        ASSERT_TRUE(recorder.ok());
        recorder.clear();
        // The short-link service behind the recorder.
        const std::string endpoint = peers().setting("shortLinksEndpoint");
        const auto at = endpoint.find("/shortlinks/");
        ASSERT_NE(at, std::string::npos) << endpoint;
        recorder.target(endpoint.substr(0, at));
        json deployment = peers().deployment();
        deployment["shortLinksEndpoint"] = recorder.base() + endpoint.substr(at);

        auto dir = vt::outDir("invite_dialog_online");
        auto options = vt::headlessOptions(dir, 540, 960);
        options.configFile = (dir / "deployment.json").string();
        ASSERT_TRUE(engine::writeFileAtomic(options.configFile, deployment.dump()));
        platform::signin::reset();
        game = std::make_unique<app::App>(options);
        ASSERT_TRUE(game->init());
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("notiAskOpenLevels", json::array());
        remote->set("DlgDomain", peers().setting("shortLinksDomain"));
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        engine::Runtime::get().dispatchSystem("applicationStart");
        steps(json::array(
            {{{"platform",
               {{"installed", {"whatsapp", "twitter"}}, {"ads", {{"fill", "nofill"}}}}}},
             {{"wait", 6000}}}));
    }
    void TearDown() override {
        runner.reset();
        game.reset();
        remote.reset();
        NetworkClock::setHttpGet(nullptr);
        platform::signin::reset();
        platform::auth::resetForNewRun();
        recorder.clear();
    }
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }
    // Shortening requests that reached the recorder.
    int shortenings() const {
        int n = 0;
        for (const auto& r : recorder.requests())
            if (r.value("method", "") == "POST") ++n;
        return n;
    }
    // Opens the dialog, lets its network row pop in, taps a network, and waits for its share.
    std::optional<json> invite(const std::string& network) {
        const size_t before = platform::share_service::shares().size();
        auto d = InviteDialog::newDialog({});
        steps(json::array({{{"wait", 1500}}, {{"tap", "share_" + network}}}));
        vt::waitReal([&] { return platform::share_service::shares().size() > before; }, 8000);
        d->close();
        steps(json::array({{{"wait", 1000}}}));
        const auto& shares = platform::share_service::shares();
        if (shares.size() <= before) return std::nullopt;
        return shares.back();
    }
    // The network clock and the device clock, both moved on by days.
    void daysLater(double days) {
        const double shift = days * 86400;
        engine::Clock::get().shiftDevice(shift);
        const auto unix = static_cast<long long>(NetworkClock::serverTimeStamp() / 1000 + shift);
        NetworkClock::reset();
        NetworkClock::setHttpGet([unix](const std::string&, NetworkClock::HttpDone done) {
            std::time_t t = unix;
            char text[64];
            std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&t));
            done({true, 200, {{"Date", text}}});
        });
        NetworkClock::sync();
        ASSERT_TRUE(NetworkClock::isSynced());
    }

    vt::Recorder recorder;
    std::unique_ptr<app::App> game;
    std::unique_ptr<testing_support::RemoteValues> remote;
    std::unique_ptr<app::Runner> runner;
};

TEST_F(InviteDialogOnline, AGuestSendsNothingAndAPlayersSharesCarryOneLinkForThreeDays) {
    // A guest: the taps share nothing, and nothing goes out for a link.
    ASSERT_FALSE(CurrentUserData::isValid());
    const uint64_t mark = engine::http::answeredSeq();
    EXPECT_FALSE(invite("whatsapp"));
    EXPECT_FALSE(invite("other"));
    vt::waitReal([] { return false; }, 500);
    EXPECT_TRUE(recorder.requests().empty()) << recorder.requests().dump();
    for (const auto& a : engine::http::answeredSince(mark))
        EXPECT_EQ(a.url.find("QZ_DLG"), std::string::npos) << a.url;

    // Signed in from the menu.
    const std::string subject = vt::uniqueId("inviter");
    steps(json::array({{{"signin", {{"google", {{"subject", subject}, {"name", "سلمى"}}}}}},
                       {{"tap", "googleSignIn"}},
                       {{"wait_network", json::object()}}}));
    ASSERT_TRUE(CurrentUserData::isValid());
    const std::string uid = CurrentUserData::getId();

    // The first share makes the short link; it goes to the app as text alone.
    auto first = invite("whatsapp");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["app"], "whatsapp");
    EXPECT_FALSE(first->contains("image"));
    const std::string link = first->value("text", "");
    EXPECT_EQ(link.rfind(peers().setting("shortLinksDomain") + "/", 0), 0u) << link;
    EXPECT_EQ(shortenings(), 1);
    const auto posted = recorder.requests()[0].dump();
    EXPECT_NE(posted.find("friendrequest"), std::string::npos) << posted;
    EXPECT_NE(posted.find("senderId"), std::string::npos) << posted;
    ASSERT_TRUE(vt::waitReal(
        [&] {
            auto rows = peers().query("QZ_DLG", {{"userId", uid}}).json();
            return rows.contains("results") && rows["results"].size() == 1;
        },
        15000))
        << "the path is stored in the player's row";

    // One and two days later, with the network date moved on: the same link, no new request.
    for (auto [days, network] : {std::pair{1.0, "twitter"}, std::pair{1.0, "other"}}) {
        daysLater(days);
        auto again = invite(network);
        ASSERT_TRUE(again) << network;
        EXPECT_EQ((*again)["app"], network);
        EXPECT_EQ(again->value("text", ""), link);
        EXPECT_FALSE(again->contains("image"));
    }
    EXPECT_EQ(shortenings(), 1);

    // Past three days a new link is made.
    daysLater(1.1);
    auto later = invite("whatsapp");
    ASSERT_TRUE(later);
    EXPECT_EQ(shortenings(), 2);
    EXPECT_EQ(later->value("text", "").rfind(peers().setting("shortLinksDomain") + "/", 0), 0u);
}

} // namespace
