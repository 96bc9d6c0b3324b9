// Reading the query of a link in tests: a value decoded from its form encoding ("+" a space,
// "%XX" a byte), as the short-link service's previews and the long dynamic links carry them.
#pragma once
#include <string>

namespace vendrix::testing {

inline std::string queryDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The decoded value of a query key in a link; empty when the link has none.
inline std::string queryValue(const std::string& link, const std::string& key) {
    for (std::string sep : {"?", "&"}) {
        auto at = link.find(sep + key + "=");
        if (at == std::string::npos) continue;
        at += sep.size() + key.size() + 1;
        auto end = link.find('&', at);
        return queryDecode(
            link.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return {};
}

} // namespace vendrix::testing
