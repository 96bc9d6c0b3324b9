#include "backend/obfuscator.h"

namespace vendrix::obfuscator {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key byte of 1-based position i; the byte's value is also the modulus of its shift.
unsigned keyByte(std::string_view key, size_t i) {
    return static_cast<unsigned char>(key[(i - 1) % key.size()]);
}

// i mod k, where a zero key byte (never in a text key) shifts nothing.
unsigned shiftOf(size_t i, unsigned k) {
    return k == 0 ? 0 : static_cast<unsigned>(i % k);
}

} // namespace

std::optional<std::string> deobfuscate(std::string_view hexText, std::string_view key) {
    if (key.empty() || hexText.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t at = 0; at < hexText.size(); at += 2) {
        int hi = hexValue(hexText[at]), lo = hexValue(hexText[at + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        size_t i = at / 2 + 1;
        unsigned k = keyByte(key, i);
        unsigned b = static_cast<unsigned>(hi * 16 + lo);
        out += static_cast<char>(((b - shiftOf(i, k) + 256) % 256) ^ k);
    }
    return out;
}

std::string obfuscate(std::string_view plain, std::string_view key) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    if (key.empty()) return out;
    for (size_t n = 0; n < plain.size(); ++n) {
        size_t i = n + 1;
        unsigned k = keyByte(key, i);
        unsigned b = ((static_cast<unsigned char>(plain[n]) ^ k) + shiftOf(i, k)) % 256;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace vendrix::obfuscator
