// The facts the game ships for the map items: one for every item of the books the levels reach,
// each the fact of the item that stands at its place on its page, short and plain; served on
// loopback by server/dev the way the game downloads them.
#include <chrono>
#include <set>

#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "backend/comm_parse.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/remoteConfSetup.h"
#include "core/deployment.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/text.h"
#include "screens/TriviaData.h"
#include "social/bookData.h"
#include "screens/pageData.h"
#include "support/dev_server.h"

namespace vendrix::test {
namespace {

using nlohmann::json;

json shippedDocument() {
    auto text = engine::readFile(std::string(VENDRIX_SOURCE_DIR) + "/assets/trivia/triv.json");
    EXPECT_TRUE(text);
    return json::parse(text.value_or(""), nullptr, false);
}

TEST(TriviaFacts, EveryItemOfTheReachableBooksHasItsOwnShortFact) {
    const json doc = shippedDocument();
    ASSERT_TRUE(TriviaData::isValidDocument(doc));
    std::set<std::string> texts;
    // The last level of the list lies in the last book a player reaches.
    const int books = bookData::levelToBookNum(app_consts::levelsCount);
    ASSERT_EQ(books, 4);
    for (int book = 1; book <= books; ++book) {
        const auto& items = doc["books"][std::to_string(book)]["items"];
        ASSERT_EQ(items.size(), 20u) << "book " << book;
        for (int page = 1; page <= 10; ++page) {
            const auto layout = pageData::loadPage(book, page);
            for (int slot = 1; slot <= 2; ++slot) {
                const auto& e = items[static_cast<size_t>((page - 1) * 2 + slot - 1)];
                SCOPED_TRACE("book " + std::to_string(book) + " page " + std::to_string(page) +
                             " item " + std::to_string(slot));
                // The fact is about the item the map draws at this place.
                EXPECT_EQ(e.value("item", ""), layout.items[static_cast<size_t>(slot - 1)]);
                ASSERT_TRUE(e.contains("title") && e["title"].is_string());
                EXPECT_FALSE(e["title"].get<std::string>().empty());
                const std::string text = e["text"];
                EXPECT_LE(engine::utf8ToUtf32(text).size(), 120u) << text;
                EXPECT_EQ(text.substr(text.size() - 1), ".") << text;
                EXPECT_TRUE(texts.insert(text).second) << "told twice: " << text;
            }
        }
    }
    // The game reads the built copy, which is the source as it stands.
    EXPECT_EQ(
        engine::readFile(std::string(VENDRIX_BINARY_DIR) + "/assets/" + TriviaData::kShippedCopy),
        engine::readFile(std::string(VENDRIX_SOURCE_DIR) + "/assets/trivia/triv.json"));
}

class TriviaLoopback : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        TriviaData::setHttpGet(nullptr);
        TriviaData::resetForNewRun();
    }
    void TearDown() override {
        TriviaData::resetForNewRun();
        engine::http::reset();
        app_configuration::setSettingLookup(nullptr);
        remoteConfSetup::resetForNewRun();
        comm_parse::resetForNewRun();
        CoreTest::TearDown();
    }
    static bool pollUntil(const std::function<bool()>& done, int budgetMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::http::poll(10);
        }
        return true;
    }
};

TEST_F(TriviaLoopback, TheDeploymentsAddressServesTheShippedFacts) {
    vendrix::testing::DevServer server("trivia");
    ASSERT_TRUE(server.ok());
    // A start with these deployment settings: the start-up hands them to the configuration.
    deployment::setAll({{"triviaUrl", server.url("/trivia/triv.json")}});
    remoteConfSetup::resetForNewRun();
    remoteConfSetup::run();
    EXPECT_TRUE(TriviaData::prepareData()) << "a first run downloads";
    EXPECT_TRUE(TriviaData::isDownloading());
    ASSERT_TRUE(pollUntil([] { return !TriviaData::isDownloading(); }));
    EXPECT_TRUE(TriviaData::isReady());
    // The document's own version, above the configuration's 1, is the one recorded.
    EXPECT_EQ(app_settings::get(app_settings::triviaDownloadedVer), shippedDocument()["version"]);
    EXPECT_EQ(readDocJson("triv"), shippedDocument()) << "the downloaded document is stored";
    auto fact = TriviaData::getTriviaForItem(1, 12);
    ASSERT_TRUE(fact);
    EXPECT_EQ(fact->text, shippedDocument()["books"]["1"]["items"][11]["text"]);
    fact = TriviaData::getTriviaForItem(4, 19);
    ASSERT_TRUE(fact);
    EXPECT_EQ(fact->text, shippedDocument()["books"]["4"]["items"][18]["text"]);
}

} // namespace
} // namespace vendrix::test
