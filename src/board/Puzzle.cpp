/*
 * Works out the grid of a level's JSON record and passes the building of the model on to
 * FillPuzzle. resolveGrid works in layers: a named shape fills the grid first, then the record's
 * own rows, cols and removed go over it, and only the result is checked for size. Any failure puts
 * its message into error, when given, and returns nothing.
 */
#include "board/Puzzle.h"

#include <limits>

#include "board/FillPuzzle.h"
#include "board/GridInfo.h"
#include "engine/numbers.h"

namespace vendrix::Puzzle {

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
    // An absent key counts as success and leaves the shape's value; false means a value that is no
    // int. A 5 x 5 shape with rows 6 in the record becomes 6 x 5.
    auto whole = [&](const char* key, int& out) {
        auto it = record.find(key);
        if (it == record.end()) return true;
        auto v = engine::jsonInteger<int>(*it);
        if (!v) return false;
        out = *v;
        return true;
    };
    if (!whole("rows", g.rows) || !whole("cols", g.cols))
        return fail("rows or cols not whole numbers");
    if (auto it = record.find("removed"); it != record.end()) {
        if (!it->is_array()) return fail("removed is not a list");
        // The record's list replaces the shape's holes instead of adding to them, so an empty list
        // gives a grid without holes.
        g.removed.clear();
        for (const auto& v : *it) {
            // A cell index as a number or as its digits, either within the range of an int.
            auto cell = v.is_string() ? engine::parseInteger<int>(v.get_ref<const std::string&>())
                                      : engine::jsonInteger<int>(v);
            if (!cell) return fail("removed holds something that is not a cell index");
            g.removed.push_back(*cell);
        }
    }
    if (g.rows <= 0 || g.cols <= 0) return fail("no grid: neither gName nor rows and cols");
    // Cells are numbered 1 .. rows x cols as ints; a grid with more cells has no numbering.
    if (static_cast<long long>(g.rows) * g.cols > std::numeric_limits<int>::max())
        return fail("grid size out of range");
    return g;
}

BuildResult create(const PuzzleRecord& record, bool alreadyHasStars) {
    return FillPuzzle::create(record, alreadyHasStars);
}

} // namespace vendrix::Puzzle
