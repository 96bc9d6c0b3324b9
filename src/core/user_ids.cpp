/*
 * Checks player ids and picture keys character by character and builds file names from them,
 * answering an empty string for input that fails.
 */
#include "core/user_ids.h"

namespace vendrix::user_ids {

namespace {

bool isIdChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

} // namespace

bool isWellFormed(std::string_view id) {
    if (id.empty() || id.size() > kMaxLength) return false;
    for (char c : id)
        if (!isIdChar(c)) return false;
    return true;
}

std::string storeFileName(std::string_view idOrEmpty) {
    if (idOrEmpty.empty()) return "ud_statenil";
    if (!isWellFormed(idOrEmpty)) return {};
    return "ud_state" + std::string(idOrEmpty);
}

std::string picturePath(std::string_view key) {
    // The loop lets dots through, so a leading one is refused here: "a3.png" passes, ".." does
    // not.
    if (key.empty() || key.size() > kMaxLength || key.front() == '.') return {};
    for (char c : key)
        if (!isIdChar(c) && c != '.') return {};
    return std::string(kPictureFolder) + "/" + std::string(key);
}

} // namespace vendrix::user_ids
