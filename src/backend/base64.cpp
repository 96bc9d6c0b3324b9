/*
 * Turns bytes into Base64 and back, and can mix random letters into the coded text. encode and
 * decode cut their input into chunks and join the results. encodeEncrypt scrambles the output of
 * encode, and decodeEncrypt removes the letters by position before calling decode, without looking
 * at what they are. Both therefore need the same position list.
 */
#include "backend/base64.h"

#include "engine/clock.h"

namespace vendrix::base64 {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kEncodeChunk = 384; // bytes; a multiple of 3, so no padding inside
constexpr size_t kDecodeChunk = 384; // characters; a multiple of 4

std::string encodeChunk(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // Three bytes form 24 bits, read out as four 6-bit indexes: "Man" gives "TWFu". The casts
        // matter where char is signed, as a byte above 127 would otherwise set the higher bits
        // too.
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t left = in.size() - i;
    if (left > 0) {
        // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ=="
        // and "Ma" becomes "TWE=".
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string decodeChunk(std::string_view in) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : in) {
        if (c == '=') break;
        int v = valueOf(c);
        if (v < 0) continue;
        // count is the number of bits not yet written; older bits above them are masked off on
        // output. For "TWE=", T and W give 12 bits, of which 8 make "M" and 4 stay; E raises them
        // to 10, giving "a", and the last 2 are dropped.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

const std::vector<int>& listOr(const std::optional<std::vector<int>>& positions) {
    return positions ? *positions : defaultPositions();
}

} // namespace

std::string encode(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); at += kEncodeChunk)
        out += encodeChunk(text.substr(at, kEncodeChunk));
    return out;
}

std::string decode(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); at += kDecodeChunk)
        out += decodeChunk(text.substr(at, kDecodeChunk));
    return out;
}

// Text scrambled with this list can only be restored with the same list, so changing it makes
// stored text undecodable.
const std::vector<int>& defaultPositions() {
    static const std::vector<int> list = {3, 8, 14, 21, 29, 38};
    return list;
}

std::string encodeEncrypt(std::string_view text, const std::optional<std::vector<int>>& positions) {
    std::string coded = encode(text);
    std::string out;
    size_t from = 0; // the coded text before this index has been copied
    for (int p : listOr(positions)) {
        // The first position that is below 1, past the end or lower than the one before ends the
        // scrambling, and the rest is copied as it is. With positions 1 and 3, "TWFu" becomes "T",
        // a letter, "WF", a letter, "u".
        if (p < 1 || static_cast<size_t>(p) > coded.size() || static_cast<size_t>(p) < from) break;
        out.append(coded, from, static_cast<size_t>(p) - from);
        out += static_cast<char>('A' + engine::Clock::get().randomInt(0, 25));
        from = static_cast<size_t>(p);
    }
    out.append(coded, from, std::string::npos);
    return out;
}

std::string decodeEncrypt(std::string_view text, const std::optional<std::vector<int>>& positions) {
    std::string coded;
    size_t from = 0; // index in the scrambled text after the last filler skipped
    int i = 0;
    for (int p : listOr(positions)) {
        ++i;
        if (p < 1) break;
        // Each earlier filler moved the text on by one. For the positions 3 and 8, the second copy
        // ends at 8 + 2 - 1 = 9. With this shift the checks below stop at the same position as
        // those in encodeEncrypt.
        size_t at = static_cast<size_t>(p) + static_cast<size_t>(i) - 1; // 1-based end of the copy
        if (at > text.size() || at < from) break;
        coded.append(text.substr(from, at - from));
        // Skips the filler; the limit keeps from within the text if it ends right there, since
        // substr throws for a start past the end.
        from = at + 1 <= text.size() ? at + 1 : text.size();
    }
    coded.append(text.substr(from));
    return decode(coded);
}

} // namespace vendrix::base64
