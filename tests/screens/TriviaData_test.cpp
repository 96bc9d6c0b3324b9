// The trivia store: which documents pass the check, and when prepareData reads the stored file (or
// the shipped copy before any download), sends a request, or stays quiet (in flight, cool-down,
// trivia switched off, current version).
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "screens/TriviaData.h"
#include "support/remote_values.h"

namespace vendrix::test {
namespace {

using nlohmann::json;

// Makes a book of numbered facts. With allTexts false the seventh one carries a title in place of
// its text, so a book of 20 stays right in length and can fail only for that fact.
json book(int items, bool allTexts = true) {
    json list = json::array();
    for (int k = 1; k <= items; ++k)
        list.push_back(allTexts || k != 7 ? json{{"text", "fact " + std::to_string(k)}}
                                          : json{{"title", "no text"}});
    return {{"items", list}};
}

json document(json version, json books) {
    return {{"version", std::move(version)}, {"books", std::move(books)}};
}

// A document needs a version that reads as a number and an object of books, and each book must
// hold exactly 20 facts with a text. Having no books is allowed, but 19 or 21 facts in one book
// refuse the whole document.
TEST(TriviaCheck, Documents) {
    struct Case {
        const char* name;
        json doc;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"twenty facts", document(1, {{"1", book(20)}}), true},
        {"no books at all", document(1, json::object()), true},
        {"a version text that reads as 3", document("3", {{"2", book(20)}}), true},
        {"a version text that reads as no number", document("x", {{"1", book(20)}}), false},
        {"no version", json{{"books", json::object()}}, false},
        {"19 facts", document(1, {{"1", book(19)}}), false},
        {"21 facts", document(1, {{"1", book(21)}}), false},
        {"a fact without a text", document(1, {{"1", book(20, false)}}), false},
        {"books as a list", document(1, json::array({book(20)})), false},
        {"not an object", json::array({1, 2}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TriviaData::isValidDocument(c.doc), c.valid) << c.name;
}

// Replaces the network with a hook that notes the address and keeps the callback, so a request
// stays open until the test calls answer. This lets a test look at the store while a download is
// in flight.
class TriviaStore : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        TriviaData::resetForNewRun();
        remote.set("triviaUrl", "http://127.0.0.1:9/triv.json");
        TriviaData::setHttpGet([this](const std::string& url, auto done) {
            urls.push_back(url);
            pending = std::move(done);
        });
    }
    // The hook captures this fixture, so it is taken out before the fixture goes away.
    void TearDown() override {
        TriviaData::setHttpGet(nullptr);
        TriviaData::resetForNewRun();
        CoreTest::TearDown();
    }
    // The callback is moved out and the slot cleared before the call, so a request started from
    // within the callback could store its own. It fails when no request is open.
    void answer(TriviaData::HttpReply reply) {
        auto done = std::move(pending);
        pending = nullptr;
        ASSERT_TRUE(done);
        done(std::move(reply));
    }
    void runFor(double ms) { engine::Runtime::get().runVirtualFor(ms); }

    testing_support::RemoteValues remote;
    std::vector<std::string> urls;
    std::function<void(TriviaData::HttpReply)> pending;
};

// prepareData returns true when it starts a download or when the facts are ready and current, and
// false when it can do neither. So the number of addresses, not the result, tells whether a
// request was sent.
TEST_F(TriviaStore, FirstRunDownloadsOnceAndServesWhatCame) {
    EXPECT_TRUE(TriviaData::prepareData()) << "the first call starts the download";
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_FALSE(TriviaData::prepareData()) << "in flight";
    // Until the download lands, the copy shipped with the game is served.
    EXPECT_TRUE(TriviaData::isReady());
    ASSERT_TRUE(TriviaData::getTriviaForItem(2, 20));
    EXPECT_FALSE(TriviaData::getTriviaForItem(2, 20)->text.empty());
    EXPECT_EQ(readDoc("triv"), "<missing>") << "the shipped copy is read, never written";

    json doc = document(1, {{"1", book(20)}});
    answer({true, 200, doc.dump()});
    EXPECT_TRUE(TriviaData::isReady());
    EXPECT_EQ(readDocJson("triv"), doc);
    EXPECT_EQ(app_settings::get(app_settings::triviaDownloadedVer), 1);
    ASSERT_TRUE(TriviaData::getTriviaForItem(1, 20));
    // Items count from 1, so 20 is the last fact of a book and 21 is outside it.
    EXPECT_EQ(TriviaData::getTriviaForItem(1, 20)->text, "fact 20");
    // The shipped copy did have book 2 a moment ago. The downloaded document replaces it whole and
    // is not merged with it.
    EXPECT_FALSE(TriviaData::getTriviaForItem(2, 1)) << "a book the document lacks";
    EXPECT_FALSE(TriviaData::getTriviaForItem(1, 21));

    // Waits beyond the 60 s cool-down, so the missing request can only be due to the current
    // version.
    runFor(61000);
    EXPECT_TRUE(TriviaData::prepareData());
    EXPECT_EQ(urls.size(), 1u) << "ready and current: no further request";

    // The configuration asks for a newer version: the next call downloads again, and a document
    // with a still higher version of its own records that one, in its own form.
    remote.set("triviaBookVersion", 2);
    EXPECT_TRUE(TriviaData::prepareData());
    EXPECT_EQ(urls.size(), 2u);
    answer({true, 200, document("5", {{"1", book(20)}}).dump()});
    // The configuration asked for 2 and the document says "5": the higher version is stored, still
    // as a text.
    EXPECT_EQ(app_settings::get(app_settings::triviaDownloadedVer), "5");
}

// Starts with a valid stored file whose version is already recorded, then fails twice: first
// without any answer, then with an error page. Each failure hides the facts, but the file stays
// and can be read again.
TEST_F(TriviaStore, AStoredFileIsServedAtOnceAndFailuresWaitForTheCooldown) {
    writeDoc("triv", document(1, {{"3", book(20)}}).dump());
    app_settings::set(app_settings::triviaDownloadedVer, 1);
    EXPECT_TRUE(TriviaData::prepareData()) << "a download still runs once in the run";
    EXPECT_TRUE(TriviaData::isReady());
    EXPECT_TRUE(TriviaData::getTriviaForItem(3, 1));
    EXPECT_TRUE(TriviaData::prepareData()) << "ready and current while the request is open";

    answer({false, 0, ""});
    EXPECT_FALSE(TriviaData::isReady()) << "a network error hides the facts";
    // Reading the file makes the store ready again, but a request waits for the cool-down.
    EXPECT_FALSE(TriviaData::prepareData());
    EXPECT_TRUE(TriviaData::isReady());
    EXPECT_EQ(urls.size(), 1u);
    runFor(60100);
    // With version 1 still recorded the facts would count as current and no request would go out,
    // even after the cool-down.
    app_settings::set(app_settings::triviaDownloadedVer, nullptr); // stale again
    EXPECT_TRUE(TriviaData::prepareData()) << "the cool-down is over";
    EXPECT_EQ(urls.size(), 2u);
    answer({true, 404, "<html>not found</html>"});
    EXPECT_FALSE(TriviaData::isReady()) << "an error page is invalid data";
    EXPECT_EQ(readDocJson("triv"), document(1, {{"3", book(20)}})) << "the stored file stays";
}

// Version 0 wins over a valid stored file: the facts stay hidden and no address is noted. The
// second half turns them on with a broken file, where true means that a download began, not that
// facts can be shown.
TEST_F(TriviaStore, VersionZeroSwitchesTheFactsOffAndSendsNothing) {
    writeDoc("triv", document(1, {{"1", book(20)}}).dump());
    remote.set("triviaBookVersion", 0);
    EXPECT_FALSE(TriviaData::prepareData());
    EXPECT_FALSE(TriviaData::isReady());
    EXPECT_TRUE(urls.empty());

    writeDoc("triv", "{broken");
    remote.set("triviaBookVersion", 1);
    EXPECT_TRUE(TriviaData::prepareData());
    EXPECT_FALSE(TriviaData::isReady()) << "an unreadable file is ignored";
    EXPECT_EQ(urls.size(), 1u);
}

} // namespace
} // namespace vendrix::test
