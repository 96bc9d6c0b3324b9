// Base64 in chunks and its filler letters: known codings, the positions rule in both directions
// (short texts, a text ending right after a position), and round trips over random texts and
// position lists.
#include <gtest/gtest.h>

#include "backend/base64.h"
#include "engine/clock.h"

using namespace vendrix;

namespace {

TEST(Base64, KnownCodingsAndChunkBorders) {
    struct {
        std::string plain, coded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"فندريكس", "2YHZhtiv2LHZitmD2LM="},
        {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64::encode(c.plain), c.coded) << c.coded;
        EXPECT_EQ(base64::decode(c.coded), c.plain) << c.coded;
    }
    // Texts around the 384-byte chunk: chunked coding equals coding the whole.
    for (size_t n : {383u, 384u, 385u, 768u, 1000u}) {
        std::string text(n, '\0');
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<char>(i * 7 + 3);
        std::string coded = base64::encode(text);
        EXPECT_EQ(coded.size(), (n + 2) / 3 * 4) << n;
        EXPECT_EQ(coded.find('='), n % 3 ? coded.size() - (3 - n % 3) : std::string::npos) << n;
        EXPECT_EQ(base64::decode(coded), text) << n;
    }
}

TEST(Base64, FillerLettersFollowTheirPositions) {
    engine::Clock::get().seed(7);
    const std::vector<int> positions = {2, 5};
    struct {
        const char* name;
        std::string plain;
        size_t fillers;
    } cases[] = {
        {"coded text shorter than the first position", "", 0},     // "" codes to ""
        {"one position taken", "ab", 1},                           // "YWI=": 4 characters
        {"ends one character after the last position", "abcd", 2}, // "YWJjZA==": 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string coded = base64::encode(c.plain);
        std::string scrambled = base64::encodeEncrypt(c.plain, positions);
        ASSERT_EQ(scrambled.size(), coded.size() + c.fillers);
        // The coded text with the letters taken out at 1-based position p + i - 1 (+1).
        std::string back = scrambled;
        for (size_t i = c.fillers; i > 0; --i) {
            size_t at = static_cast<size_t>(positions[i - 1]) + i - 1; // filler's 0-based index
            EXPECT_TRUE(back[at] >= 'A' && back[at] <= 'Z') << back;
            back.erase(at, 1);
        }
        EXPECT_EQ(back, coded);
        EXPECT_EQ(base64::decodeEncrypt(scrambled, positions), c.plain);
    }
    // A position equal to the coded length puts the letter at the very end.
    std::string s = base64::encodeEncrypt("ab", std::vector<int>{4});
    EXPECT_EQ(s.substr(0, 4), "YWI=");
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(base64::decodeEncrypt(s, std::vector<int>{4}), "ab");
    // A text too short for any position comes back unchanged in both directions.
    EXPECT_EQ(base64::encodeEncrypt("a", std::vector<int>{5}), "YQ==");
    EXPECT_EQ(base64::decodeEncrypt("YQ==", std::vector<int>{5}), "a");
}

TEST(Base64, RoundTripsOverRandomTextsAndLists) {
    auto& clock = engine::Clock::get();
    clock.seed(42);
    for (int round = 0; round < 300; ++round) {
        std::string text(static_cast<size_t>(clock.randomInt(0, 900)), '\0');
        for (char& ch : text)
            ch = static_cast<char>(clock.randomInt(0, 255));
        std::vector<int> positions;
        int p = 0;
        for (int n = static_cast<int>(clock.randomInt(0, 12)); n > 0; --n)
            positions.push_back(p += static_cast<int>(clock.randomInt(0, 90)) + (p == 0));
        ASSERT_EQ(base64::decodeEncrypt(base64::encodeEncrypt(text, positions), positions), text)
            << "round " << round;
        ASSERT_EQ(base64::decodeEncrypt(base64::encodeEncrypt(text)), text) << "round " << round;
    }
}

} // namespace
