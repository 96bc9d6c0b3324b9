// The byte scrambler of the storage credentials in the deployment settings. It hides a value from
// a casual look only: anyone holding the settings can undo it, so it protects nothing.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::obfuscator {

// The plain text of a scrambled hexadecimal text under key; nothing when the text is not an even
// number of hexadecimal digits or the key is empty.
std::optional<std::string> deobfuscate(std::string_view hexText, std::string_view key);
// The inverse: upper-case hexadecimal, two digits a byte.
std::string obfuscate(std::string_view plain, std::string_view key);

} // namespace vendrix::obfuscator
