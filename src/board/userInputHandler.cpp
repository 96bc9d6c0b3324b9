/*
 * Follows one drag at a time through the phases the grid reports. setListener routes the grid's
 * touches into onTouch, which grows or shrinks m_current and tells the owner after each change. On
 * an end or a cancel the path is handed over and the member is left empty.
 */
#include "board/userInputHandler.h"

#include <algorithm>

#include "board/grid.h"

namespace vendrix {

void userInputHandler::setListener(Listener* owner, TouchSource* grid) {
    m_listener = owner;
    m_grid = grid;
    // The callback holds this, so the handler must outlive its registration with the grid.
    if (m_grid)
        m_grid->setTouchListener([this](bool, const std::string& phase, int row, int col) {
            return onTouch(phase, row, col);
        });
}

void userInputHandler::removeListener() {
    if (m_grid) m_grid->removeListener();
    m_listener = nullptr;
    m_available = nullptr;
}

void userInputHandler::dropStalePath() {
    if (m_current.empty()) return;
    // The member is emptied before the callback, so an owner that reads current() there sees no
    // path.
    Word stale = std::move(m_current);
    m_current = Word{};
    if (m_listener) m_listener->gridInputCancel(std::move(stale));
}

bool userInputHandler::onTouch(const std::string& phase, int row, int col) {
    bool valid = row != -1 && col != -1;
    Cell cell{row, col};
    if (phase == "began") {
        // A new drag never continues an old one whose end was lost.
        dropStalePath();
        if (!valid) return false;
        if (m_grid) m_grid->setFocus(true);
        if (available(cell)) {
            m_current.push_back(cell);
            if (m_listener) m_listener->gridInputUpdate(m_current, nullptr);
        }
        return true;
    }
    if (phase == "moved") {
        if (!valid) return false;
        if (!available(cell)) return true;
        // An empty path takes any available cell, so a drag that began on an unavailable one can
        // still start here.
        bool extends = m_current.empty() ||
                       grid::isNeighbour(m_current.back().row, m_current.back().col, row, col);
        if (!extends) return true;
        // Only the cell before the last undoes a step: with A, B, C dragged, entering B drops C,
        // while entering A changes nothing.
        auto it = std::find(m_current.begin(), m_current.end(), cell);
        if (it == m_current.end()) {
            m_current.push_back(cell);
            if (m_listener) m_listener->gridInputUpdate(m_current, nullptr);
        } else if (m_current.size() >= 2 && it == m_current.end() - 2) {
            Word removed{m_current.back()};
            m_current.pop_back();
            if (m_listener) m_listener->gridInputUpdate(m_current, &removed);
        }
        return true;
    }
    if (phase == "ended" || phase == "cancelled") {
        if (m_grid) m_grid->setFocus(false);
        Word path = std::move(m_current);
        m_current = Word{};
        if (m_listener) {
            if (phase == "ended")
                m_listener->gridInputEnd(std::move(path));
            else
                m_listener->gridInputCancel(std::move(path));
        }
        return valid;
    }
    return valid;
}

} // namespace vendrix
