// Fixed constants of the game: its display name, the number of levels, the backend class names,
// and the font family of every text role. A role the table lacks reads as nothing, and its text
// uses the engine's default font.
#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::app_consts {

inline constexpr std::string_view appName = "فندريكس";
inline constexpr int levelsCount = 310;

inline constexpr std::string_view DB_Progress = "Progress_QZ";
inline constexpr std::string_view DB_Friends = "Friends_QZ";
inline constexpr std::string_view DB_Images = "images_QZ";
inline constexpr std::string_view DB_Emails = "emails_QZ";

// Keys of get(): each field holds its own name.
inline constexpr std::string_view bold = "bold";
inline constexpr std::string_view font = "font";
inline constexpr std::string_view answerText = "answerText";
inline constexpr std::string_view questionText = "questionText";
inline constexpr std::string_view titleText = "titleText";
inline constexpr std::string_view tileFont = "tileFont";
inline constexpr std::string_view dashFont = "dashFont";
inline constexpr std::string_view uiFont = "uiFont";
inline constexpr std::string_view numFont = "numFont";
inline constexpr std::string_view oldFont = "oldFont";
inline constexpr std::string_view promoFont = "promoFont";
inline constexpr std::string_view daily = "daily";
// Named by the dialogs but absent from the table: get() gives nothing, the default font applies.
inline constexpr std::string_view dialogFont = "dialogFont";
inline constexpr std::string_view allOpen = "allOpen";
inline constexpr std::string_view appShortKey = "appShortKey";
inline constexpr std::string_view dailyVersion = "dailyVersion";

// The constant of the key; null for a key the table lacks.
nlohmann::json get(std::string_view key);

} // namespace vendrix::app_consts
