// One clue entry of a level in memory: what its card shows (title, subtitle, question or pictures,
// kind flags), its answer, the price of turning the card and the back face. The board makes one per
// entry in record order and ties them into cards afterwards (answers, solved, isProverb).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace vendrix {

class Clue {
  public:
    // Copies the entry's fields, builds the back face from `f2`, then applies the default texts.
    static std::shared_ptr<Clue> create(const nlohmann::json& entry);

    std::optional<std::string> title, subTitle, question, answer, image2, diff;
    nlohmann::json image; // a text, a list of texts, or null
    std::optional<double> imgRatioX, imgRatioY, price;
    bool comp = false, thel = false, magicLink = false, conn = false, plus = false;
    nlohmann::json extra; // the entry's `ex`, or null
    std::shared_ptr<Clue> face2;

    // Set by the board after construction.
    std::vector<std::shared_ptr<Clue>> answers;
    bool hasAnswersList = false;
    bool solved = false;
    bool isProverb = false;

    bool hasQuestionOrImage() const { return question.has_value() || !image.is_null(); }

    // Characters of the answer with white space removed (code points); 0 without an answer.
    int AnswerLen() const;
    // For each plain space, the number of non-space characters before it.
    std::vector<int> spacePos() const;
    bool isSolved() const;

    // The cards of a level from its records in level order: every record with a question or a
    // picture, its further answers (the records after it that have neither) in its `answers`
    // list. On a proverb level card 1's list holds its own record (when it has an answer) and
    // every later record.
    static std::vector<std::shared_ptr<Clue>>
    cardList(const std::vector<std::shared_ptr<Clue>>& records, bool proverb);
};

} // namespace vendrix
