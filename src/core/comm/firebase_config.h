// The reader over the remote-configuration service: what a key's remote text means. The text is
// decoded as JSON; empty means the default; a text that the decoder rejects at its very first
// token (a bare word, a link, a hash sign, Arabic text) is used as plain text; anything else that
// does not decode (broken JSON, a leading blank, JSON null) means the default.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::firebase_config {

// How one remote text decodes.
struct Decoded {
    enum class Kind { Empty, Value, PlainText, Broken } kind = Kind::Empty;
    nlohmann::json value;      // Value: the decoded value; PlainText: the text itself
    std::size_t errorByte = 0; // Broken or PlainText: where the decoder failed (1-based)
};
Decoded decode(std::string_view text);

void init();
// Fetches with an expiry of "ParseTTL" hours (4 when it is not a positive number).
void refresh();
// The key's value: decoded remote text, or def when the rule says so (def may be nothing).
std::optional<nlohmann::json> getVal(std::string_view key,
                                     const std::optional<nlohmann::json>& def);
// The expiry the next refresh asks for, in seconds.
double cacheExpirySec();

} // namespace vendrix::firebase_config
