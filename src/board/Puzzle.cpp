#include "board/Puzzle.h"

#include "board/FillPuzzle.h"
#include "board/GridInfo.h"

namespace vendrix::Puzzle {

Type typeOf(const PuzzleRecord& record) {
    auto it = record.find("type");
    if (it == record.end() || !it->is_number_integer()) return Type::Regular;
    return static_cast<Type>(it->get<int>());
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

std::optional<ResolvedGrid> resolveGrid(const PuzzleRecord& record, std::string* error) {
    auto fail = [&](std::string msg) -> std::optional<ResolvedGrid> {
        if (error) *error = std::move(msg);
        return std::nullopt;
    };
    ResolvedGrid g;
    const GridShape* shape = nullptr;
    if (auto it = record.find("gName"); it != record.end()) {
        if (!it->is_string()) return fail("gName is not a text");
        shape = GridInfo::getGridInfo(it->get<std::string>());
        if (!shape) return fail("unknown grid shape " + it->get<std::string>());
        g.rows = shape->rows;
        g.cols = shape->cols;
        g.removed = shape->removed;
    }
    auto whole = [&](const char* key, int& out) {
        auto it = record.find(key);
        if (it == record.end()) return true;
        if (!it->is_number_integer()) return false;
        out = it->get<int>();
        return true;
    };
    if (!whole("rows", g.rows) || !whole("cols", g.cols))
        return fail("rows or cols not whole numbers");
    if (auto it = record.find("removed"); it != record.end()) {
        if (!it->is_array()) return fail("removed is not a list");
        g.removed.clear();
        for (const auto& v : *it) {
            if (v.is_number_integer())
                g.removed.push_back(v.get<int>());
            else if (v.is_string() && !v.get<std::string>().empty())
                g.removed.push_back(std::atoi(v.get<std::string>().c_str()));
            else
                return fail("removed holds something that is not a cell index");
        }
    }
    if (g.rows <= 0 || g.cols <= 0) return fail("no grid: neither gName nor rows and cols");
    return g;
}

BuildResult create(const PuzzleRecord& record, bool alreadyHasStars) {
    return FillPuzzle::create(record, alreadyHasStars);
}

} // namespace vendrix::Puzzle
