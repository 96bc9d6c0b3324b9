// The developer switches. Developer mode is off in every build: inDebug() is false and every
// switch reads as nothing.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::Debug {

inline constexpr std::string_view viewLevels = "viewLevels";
inline constexpr std::string_view scrollCards = "scrollCards";

inline bool inDebug() {
    return false;
}
inline nlohmann::json get(std::string_view) {
    return nullptr;
}

// "1.50 KB": divided by 1024 while above 1024 and a larger unit exists, two decimals.
std::string formatMemorySize(double bytes);
void printMemoryInfo(double textureBytes, double systemBytes);

} // namespace vendrix::Debug
