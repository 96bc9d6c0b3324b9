/*
 * Checks the pieces behind the cards without a screen or a clock: a chain of callback steps,
 * lookups by hint kind, hint state kept in a JSON file, and clue records built from JSON. Steps
 * that must wait store their continuation and the test calls it by hand, which makes the order of
 * calls exact. The file cases each write a fresh folder, load it, report a found word and read the
 * file back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "cards/CallSeq.h"
#include "cards/Clue.h"
#include "core/Hint.h"
#include "cards/hintsManager.h"
#include "engine/files.h"
#include "support/remote_values.h"

using namespace vendrix;

TEST(CallSeq, StepsRunInOrderEachAfterTheLastCallsNext) {
    auto seq = CallSeq::create();
    std::vector<std::string> log;
    CallSeq::Next pending;
    // The first step keeps its continuation instead of calling it, which holds the chain: the log
    // stays at "1" until pending() lets the second step start.
    seq->addFunc([&](CallSeq::Next next) {
           log.push_back("1");
           pending = next; // finishes later
       })
        .addFunc([&](CallSeq::Next next) {
            log.push_back("2");
            next();
        })
        .runAll([&](std::optional<bool> r) { log.push_back(r ? "done false" : "done"); });
    EXPECT_EQ(log, (std::vector<std::string>{"1"}));
    pending();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "done"}));
    EXPECT_EQ(seq->size(), 0u); // cleared before done

    // next(false) stops the chain.
    log.clear();
    seq->addFunc([&](CallSeq::Next next) { next(false); }).addFunc([&](CallSeq::Next) {
        log.push_back("never");
    });
    // The value passed to done tells the endings apart: a plain next() on the last step ends with
    // an empty optional, next(false) with one that holds false, which is what r && !*r picks out.
    seq->runAll([&](std::optional<bool> r) { log.push_back(r && !*r ? "stopped" : "?"); });
    EXPECT_EQ(log, (std::vector<std::string>{"stopped"}));

    // An empty chain is done at once.
    bool done = false;
    CallSeq::create()->runAll([&](std::optional<bool>) { done = true; });
    EXPECT_TRUE(done);
}

TEST(CallSeq, FlushStartsTheRestAndTheRunEndsWithItsRunningStep) {
    auto seq = CallSeq::create();
    std::vector<std::string> log;
    CallSeq::Next first;
    for (int k = 1; k <= 3; ++k)
        seq->addFunc([&, k](CallSeq::Next next) {
            log.push_back("start " + std::to_string(k));
            if (k == 1) first = next;
        });
    seq->runAll([&](std::optional<bool>) { log.push_back("done"); });
    // flush starts steps 2 and 3 although step 1 has not called its continuation, and its own
    // callback comes at once. The callback given to runAll still waits for step 1, so it is the
    // fifth entry.
    seq->flush([&] { log.push_back("done2"); });
    EXPECT_EQ(log, (std::vector<std::string>{"start 1", "start 2", "start 3", "done2"}));
    first();
    EXPECT_EQ(log.back(), "done");
    EXPECT_EQ(log.size(), 5u);
}

TEST(CallSeq, RefillingFromDoneRepeatsUntilDestroyed) {
    auto seq = CallSeq::create();
    int runs = 0;
    CallSeq::Next pending;
    std::function<void(std::optional<bool>)> again = [&](std::optional<bool>) {
        seq->addFunc([&](CallSeq::Next next) {
            ++runs;
            pending = next;
        });
        seq->runAll(again);
    };
    again(std::nullopt);
    // The direct call makes the first run, and each pending() ends one run and starts the next
    // from its done callback: 1 + 5 = 6.
    for (int k = 0; k < 5; ++k)
        pending();
    EXPECT_EQ(runs, 6);
    seq->destroy();
    pending(); // a continuation after destroy does nothing
    EXPECT_EQ(runs, 6);
    seq->flush([&] { runs = -1; });
    EXPECT_EQ(runs, 6);
}

TEST(Hint, LookupsByKindAndName) {
    testing_support::RemoteValues remote;
    EXPECT_EQ(Hint::toString(Hint::FLASH), "flash");
    EXPECT_EQ(Hint::toString(Hint::PAINT), "paint");
    EXPECT_EQ(Hint::spineFile(Hint::BULB), "buttonBulb.json");
    EXPECT_EQ(Hint::helpText(Hint::BULB), "عدد حروف الإجابة (5)");
    for (std::optional<int> bad :
         {std::optional<int>(0), std::optional<int>(4), std::optional<int>()}) {
        EXPECT_FALSE(Hint::toString(bad));
        EXPECT_FALSE(Hint::price(bad));
        EXPECT_FALSE(Hint::spineFile(bad));
        EXPECT_FALSE(Hint::helpText(bad));
    }
    EXPECT_EQ(Hint::price("flash"), 10);
    EXPECT_EQ(Hint::price("paint"), 30);
    EXPECT_FALSE(Hint::price("torch"));
    remote.set("hintPirce", {12, 40, 50});
    EXPECT_EQ(Hint::price(Hint::BULB), 40);
    remote.set("hintPirce", {12, "x"}); // a short or broken list: the default's price
    // The fallback works entry by entry: 12 is still read for FLASH, while the string in BULB's
    // place and the missing third number each give 30.
    EXPECT_EQ(Hint::price(Hint::FLASH), 12);
    EXPECT_EQ(Hint::price(Hint::BULB), 30);
    EXPECT_EQ(Hint::price(Hint::PAINT), 30);
}

TEST(HintsManager, StateFromTheFileIsClearedOnlyByItsOwnWord) {
    auto dir =
        std::filesystem::temp_directory_path() / ("vendrix-hints-" + std::to_string(::getpid()));
    // nlohmann turns a braced list into an object just when each element is a pair led by a
    // string. So each cell here is an object, while {wordA, 2} below is an array of a word and a
    // count.
    const nlohmann::json wordA = {{{"row", 1}, {"col", 1}}, {{"row", 1}, {"col", 2}}};
    const Word A{{1, 1}, {1, 2}}, B{{2, 1}, {2, 2}};
    struct Case {
        const char* name;
        bool replay;
        nlohmann::json entry; // null: no entry
        Word found;
        bool stateCleared;
        bool entryRemains;
    };
    const Case cases[] = {
        {"replayed level ignores the file", true, {wordA, 2}, A, true, true},
        {"no entry", false, nullptr, A, true, false},
        {"its word found", false, {wordA, 2}, A, true, false},
        {"another word found", false, {wordA, 2}, B, false, true},
        {"no word, a count", false, {nullptr, 3}, A, false, true},
        {"a malformed entry counts as none", false, {wordA}, A, true, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::setBaseDir(engine::BaseDir::Documents, dir);
        nlohmann::json file = nlohmann::json::object();
        if (!c.entry.is_null()) file["L1"] = c.entry;
        engine::writeFileAtomic(dir / hintsManager::kFileName, file.dump());
        hintsManager h("L1", c.replay);
        h.loadStatus();
        h.foundWord(c.found);
        // Both halves must be empty. With {nullptr, 3} there is no word that A could match, so the
        // count stays and the state is not cleared.
        bool cleared = !h.currentWord() && h.exposedLetters() == 0;
        EXPECT_EQ(cleared, c.stateCleared) << c.name;
        auto after = nlohmann::json::parse(*engine::readFile(dir / hintsManager::kFileName));
        EXPECT_EQ(after.contains("L1"), c.entryRemains) << c.name;
    }
    std::filesystem::remove_all(dir);
}

TEST(Clue, DefaultsLengthsAndSolvedState) {
    auto ml = Clue::create({{"ml", true}, {"plus", true}, {"img", {"a.png", "b.png"}}});
    EXPECT_EQ(ml->title, "الرابط العجيب");
    auto diff = Clue::create({{"diff", "d.png"}, {"t", "عنوان"}, {"conn", true}});
    EXPECT_EQ(diff->title, "عنوان");
    EXPECT_EQ(diff->subTitle, "خذ أول حرف من كل صورة");
    auto back = Clue::create({{"t", "وجه"}, {"f2", {{"ml", true}}}});
    ASSERT_TRUE(back->face2);
    EXPECT_EQ(back->face2->title, "الرابط العجيب");

    struct Case {
        nlohmann::json answer;
        int len;
        std::vector<int> spaces;
    };
    // Letters are counted, not bytes or spaces, and each space is recorded as the number of
    // letters before it. Two spaces after two letters therefore give {2, 2}.
    const Case cases[] = {
        {"با ما", 4, {2}}, {"با ما ن", 5, {2, 4}}, {"با  ما", 4, {2, 2}}, {nullptr, 0, {}}};
    for (const auto& c : cases) {
        nlohmann::json e{{"q", "س"}};
        if (!c.answer.is_null()) e["a"] = c.answer;
        auto clue = Clue::create(e);
        EXPECT_EQ(clue->AnswerLen(), c.len);
        EXPECT_EQ(clue->spacePos(), c.spaces);
    }
    auto card = Clue::create({{"q", "س"}});
    EXPECT_FALSE(card->isSolved());
    // The record lists no answers, so with this flag set nothing is left to find and the card
    // counts as solved.
    card->hasAnswersList = true;
    EXPECT_TRUE(card->isSolved());
}
