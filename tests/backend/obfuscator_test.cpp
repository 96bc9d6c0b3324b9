// The credential scrambler: a worked byte, the inverse over keys shorter and longer than the
// text (with key bytes that wrap the shift), and malformed scrambled texts.
#include <gtest/gtest.h>

#include "backend/obfuscator.h"

using namespace vendrix;

namespace {

TEST(Obfuscator, WorkedBytesAndRoundTrips) {
    // Position 1, key byte 'A' (65): (('Z' ^ 65) + 1 % 65) = 27 + 1 = 28 -> "1C".
    EXPECT_EQ(obfuscator::obfuscate("Z", "A"), "1C");
    EXPECT_EQ(obfuscator::deobfuscate("1C", "A"), "Z");
    // Key bytes 1 and 2 at positions 1 and 2: i mod k = 0, so only the XOR stays.
    EXPECT_EQ(obfuscator::obfuscate("ab", std::string("\x01\x02", 2)), "6060");
    // A shift that passes 255 wraps round: 0xFF ^ 0x30 = 0xCF, + (1 mod 48) = 0xD0.
    EXPECT_EQ(obfuscator::obfuscate("\xff", "0"), "D0");
    EXPECT_EQ(obfuscator::deobfuscate("D0", "0"), "\xff");

    const std::string keys[] = {"k", "Vx9#kQ2!pL0z", "a-much-longer-key-than-the-text-itself"};
    const std::string texts[] = {"AKIDEXAMPLE00000", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEX",
                                 std::string("\0\x7f\x80\xff", 4)};
    for (const auto& key : keys)
        for (const auto& text : texts) {
            std::string hex = obfuscator::obfuscate(text, key);
            EXPECT_EQ(hex.size(), text.size() * 2);
            EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
            EXPECT_EQ(obfuscator::deobfuscate(hex, key), text) << key;
        }
}

TEST(Obfuscator, MalformedTextsGiveNothing) {
    for (const char* bad : {"1", "1G", "zz", "12 4"})
        EXPECT_FALSE(obfuscator::deobfuscate(bad, "key").has_value()) << bad;
    EXPECT_FALSE(obfuscator::deobfuscate("1C", "").has_value());
    EXPECT_EQ(obfuscator::deobfuscate("1c", "A"), "Z") << "lower-case digits read too";
}

} // namespace
