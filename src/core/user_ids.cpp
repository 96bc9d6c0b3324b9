#include "core/user_ids.h"

namespace vendrix::user_ids {

bool isWellFormed(std::string_view id) {
    if (id.empty() || id.size() > kMaxLength) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string storeFileName(std::string_view idOrEmpty) {
    if (idOrEmpty.empty()) return "ud_statenil";
    if (!isWellFormed(idOrEmpty)) return {};
    return "ud_state" + std::string(idOrEmpty);
}

std::string picturePath(std::string_view id) {
    if (!isWellFormed(id)) return {};
    return std::string(kPictureFolder) + "/" + std::string(id);
}

} // namespace vendrix::user_ids
