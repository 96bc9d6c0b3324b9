/*
 * Reads a level's kind from its record, maps a kind to its id letter and recognises special ids by
 * their prefix.
 */
#include "core/PuzzleType.h"

#include "engine/numbers.h"

namespace vendrix::Puzzle {

Type typeOf(const PuzzleRecord& record) {
    auto it = record.find("type");
    auto type = it == record.end() ? std::nullopt : engine::jsonInteger<int>(*it);
    // The number is not compared with the enum: 9 passes through, and idLetter() answers it with
    // an empty string.
    return type ? static_cast<Type>(*type) : Type::Regular;
}

const char* idLetter(Type type) {
    switch (type) {
    case Type::Regular:
        return "r";
    case Type::Images:
        return "i";
    case Type::Fill:
        return "f";
    case Type::Group:
        return "g";
    case Type::Complete:
        return "c";
    case Type::Proverb:
        return "p";
    default:
        return "";
    }
}

bool isSpecialId(const std::string& id) {
    return id.rfind("sp", 0) == 0;
}

} // namespace vendrix::Puzzle
