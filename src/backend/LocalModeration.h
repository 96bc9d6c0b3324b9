// The offline word check of a player's display name, before any question leaves the device.
// Three classes of words, each a list of the data file "texts/moderation_words.json": Strict
// words count anywhere in the name, inside longer words and across the spaces, digits and
// punctuation between their letters; StandAlone words (short ones that are harmless inside
// other words) count only where the characters just before and after them are not of the
// word's own script; Inappropriate words count as whole words.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::LocalModeration {

enum Class : unsigned { Strict = 1, StandAlone = 2, Inappropriate = 4, All = 7 };

inline constexpr const char* kWordsFile = "texts/moderation_words.json";

// True when text holds a word of a class selected by mask.
bool inappropriateText(std::string_view text, unsigned mask = All);
// The same for any value; a value that is not a text holds no word.
bool inappropriateValue(const nlohmann::json& value, unsigned mask = All);

// The name in ASCII lower case (Arabic letters have no case).
std::string lowered(std::string_view text);
// The characters above U+007F and the ASCII letters, nothing else (spaces, digits and
// punctuation go).
std::string squeezed(std::string_view text);

struct WordLists {
    std::vector<std::string> strict{}, standAlone{}, inappropriate{};
};
// The lists in use, read from the data file on first use (empty lists when it is missing).
const WordLists& wordLists();
// Other lists (tests); the data file is read again after resetForNewRun.
void setWordLists(WordLists lists);
void resetForNewRun();

} // namespace vendrix::LocalModeration
