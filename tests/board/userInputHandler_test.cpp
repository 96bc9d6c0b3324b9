/*
 * Replays touch steps into a userInputHandler and compares what it tells its listener with
 * expected text logs. Fixture joins a recording listener, a fake touch source and the handler:
 * setListener leaves the handler's callback in the source, and the tests then call that callback
 * as a grid would. From there the handler builds its path, asks the availability function about
 * cells, and reports to the listener and to the source's focus flag. The later tests look past the
 * log, at return values, at who owns an ended path, and at what is left after removal.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/userInputHandler.h"

using namespace vendrix;

namespace {

// Turns the handler's calls into lines that can be compared as strings. A cell is its row and
// column digits run together with a space after it, so (2,2),(2,3) reads "22 23 ". The digits have
// no separator, so the cases need to stay with single-digit cells to be unambiguous.
struct Owner : userInputHandler::Listener {
    std::vector<std::string> log;
    std::vector<Word> ends, cancels;
    const Word* lastPath = nullptr;
    static std::string str(const Word& w) {
        std::string s;
        for (auto c : w)
            s += std::to_string(c.row) + std::to_string(c.col) + " ";
        return s;
    }
    void gridInputUpdate(const Word& path, const Word* removed) override {
        // Keeps the address rather than a copy, so that a test can tell whether it was handed the
        // handler's own path.
        lastPath = &path;
        // A null removed means that no cell was taken back; otherwise that cell follows a minus,
        // as in "update 22 -23 ".
        log.push_back("update " + str(path) + (removed ? "-" + str(*removed) : ""));
    }
    void gridInputEnd(Word path) override {
        // Logged before the move below, which leaves path without its cells.
        log.push_back("end " + str(path));
        ends.push_back(std::move(path));
    }
    void gridInputCancel(Word path) override {
        log.push_back("cancel " + str(path));
        cancels.push_back(std::move(path));
    }
};

struct FakeGrid : userInputHandler::TouchSource {
    PerTouch fn;
    bool focus = false;
    void setTouchListener(PerTouch f) override { fn = std::move(f); }
    void removeListener() override { fn = nullptr; }
    void setFocus(bool taken) override { focus = taken; }
};

struct Step {
    const char* phase;
    int row, col;
};

struct Fixture {
    // h is declared last and therefore destroyed first, while the listener and the grid it points
    // to still exist.
    Owner owner;
    FakeGrid grid;
    userInputHandler h;
    explicit Fixture(std::set<std::pair<int, int>> unavailable = {}) {
        h.setListener(&owner, &grid);
        // The set is captured by value because the constructor's parameter is gone by the time a
        // touch asks about a cell.
        h.setAvailableCellFunction([unavailable](Cell c) {
            return !unavailable.count({c.row, c.col});
        });
    }
    void run(const std::vector<Step>& steps) {
        for (auto s : steps)
            grid.fn(true, s.phase, s.row, s.col);
    }
};

} // namespace

TEST(UserInputHandler, DragPathCases) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> log;
    };
    // A cell of -1, -1 stands for a finger outside the grid. The drag from outside passes the
    // unavailable (4,4) without an update and begins its path at (3,3). After a cancel, a move is
    // enough to start a new path, without another began.
    const Case cases[] = {
        {"back into the first cell takes the second back",
         {{"began", 2, 2}, {"moved", 2, 3}, {"moved", 2, 2}},
         {"update 22 ", "update 22 23 ", "update 22 -23 "}},
        {"a cell further back changes nothing",
         {{"began", 2, 2}, {"moved", 2, 3}, {"moved", 3, 3}, {"moved", 2, 2}},
         {"update 22 ", "update 22 23 ", "update 22 23 33 "}},
        {"retracing one cell at a time",
         {{"began", 1, 1}, {"moved", 1, 2}, {"moved", 1, 3}, {"moved", 1, 2}, {"moved", 1, 1}},
         {"update 11 ", "update 11 12 ", "update 11 12 13 ", "update 11 12 -13 ",
          "update 11 -12 "}},
        {"a non-neighbour is ignored, then a neighbour extends",
         {{"began", 1, 1}, {"moved", 3, 3}, {"moved", 2, 1}},
         {"update 11 ", "update 11 21 "}},
        {"a drag from outside starts at the first available cell",
         {{"began", -1, -1}, {"moved", 4, 4}, {"moved", 3, 3}, {"moved", 3, 4}},
         {"update 33 ", "update 33 34 "}},
        {"lifting outside the grid ends with the path",
         {{"began", 1, 1}, {"moved", 1, 2}, {"moved", -1, -1}, {"ended", -1, -1}},
         {"update 11 ", "update 11 12 ", "end 11 12 "}},
        {"lifting with an empty path ends with an empty list",
         {{"began", 4, 4}, {"ended", 4, 4}},
         {"end "}},
        {"a cancelled touch throws the path away",
         {{"began", 1, 1}, {"moved", 1, 2}, {"cancelled", 1, 2}, {"moved", 3, 3}},
         {"update 11 ", "update 11 12 ", "cancel 11 12 ", "update 33 "}},
        {"a new touch over a stale path starts afresh",
         {{"began", 1, 1}, {"moved", 1, 2}, {"began", 3, 3}, {"moved", 3, 4}},
         {"update 11 ", "update 11 12 ", "cancel 11 12 ", "update 33 ", "update 33 34 "}},
    };
    for (const auto& c : cases) {
        Fixture f(std::set<std::pair<int, int>>{{4, 4}}); // (4,4) is a hole or a found cell
        f.run(c.steps);
        EXPECT_EQ(f.owner.log, c.log) << c.name;
    }
}

TEST(UserInputHandler, FocusAndResults) {
    Fixture f;
    EXPECT_TRUE(f.grid.fn(true, "began", 1, 1));
    // Focus follows the touch: began takes it, and both ended and cancelled give it back.
    EXPECT_TRUE(f.grid.focus);
    EXPECT_FALSE(f.grid.fn(false, "moved", -1, -1));
    EXPECT_FALSE(f.grid.fn(false, "ended", -1, -1));
    EXPECT_FALSE(f.grid.focus);
    f.grid.fn(true, "began", 2, 2);
    f.grid.fn(true, "cancelled", 2, 2);
    EXPECT_FALSE(f.grid.focus);
    EXPECT_TRUE(f.h.current().empty());
}

TEST(UserInputHandler, EndedPathIsNotTouchedByTheNextDrag) {
    Fixture f;
    f.run({{"began", 1, 1}, {"moved", 1, 2}});
    // The update hands the live path.
    EXPECT_EQ(f.owner.lastPath, &f.h.current());
    // The ended path was passed by value, so the drag that follows refills the handler's own path
    // and leaves ends[0] with its two cells.
    f.run({{"ended", 1, 2}, {"began", 3, 3}, {"moved", 3, 4}});
    ASSERT_EQ(f.owner.ends.size(), 1u);
    EXPECT_EQ(f.owner.ends[0], (Word{{1, 1}, {1, 2}}));
    EXPECT_EQ(f.h.current(), (Word{{3, 3}, {3, 4}}));
}

TEST(UserInputHandler, RemoveListenerForgetsOwnerAndAvailability) {
    Fixture f(std::set<std::pair<int, int>>{{1, 1}});
    f.h.removeListener();
    EXPECT_FALSE(f.grid.fn);
    // The source's callback is empty by now, so the touch has to be given to the handler directly.
    f.h.onTouch("began", 1, 1); // every cell is available again, and nobody is told
    EXPECT_EQ(f.h.current(), (Word{{1, 1}}));
    EXPECT_TRUE(f.owner.log.empty());
}
