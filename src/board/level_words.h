// Arabic words as the level checker compares them: the plain letters of a word, the stem of an
// answer (the same word with or without the article, singular or feminine ending), the words of a
// clue text, and a word's candidate roots (its three consonants, found by taking off the article,
// the particles and verb prefixes, the endings and the long vowels of the common patterns).
// These are rough on purpose: they serve warnings and a table of accepted exceptions, not a
// dictionary.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::level_words {

// The letters of a text with diacritics and tatweel dropped and the alef forms made bare.
std::u32string plainLetters(std::string_view text);
// The same as UTF-8.
std::string plain(std::string_view text);

// The stem of an answer: its words without the article, joined, with a final taa marbuta or a
// feminine plural ending taken off ("النجمة", "نجمة" and "نجم" share one stem).
std::string stem(std::string_view answer);

// The words of a clue text as a player reads them: split at blanks and punctuation, each in its
// plain form.
std::vector<std::string> clueWords(std::string_view text);
// Short function words that never count as sharing a root ("من", "فيها", "التي" ...).
bool isFunctionWord(std::string_view plainWord);

// Candidate roots of one word: three-letter patterns with the weak letters (alef, waw, yaa)
// written as '*'. Two words whose candidate roots meet likely share a root.
std::set<std::u32string> rootPatterns(std::string_view word);
bool shareRoot(std::string_view a, std::string_view b);

} // namespace vendrix::level_words
