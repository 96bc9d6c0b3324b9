// The board's runner steps and dump sections, and its harness scenes:
// {"drag_cells": [[row, col], ...]} drags over cells where they stand on the grid now;
// {"drag_answer": k} drags the level's k-th answer over its own cells ("cells": n only the first
// n); both take "msPerCell" (default 80) and "end": "ended" (default), "cancelled" or "none" (the
// finger stays down until {"board": {"lift": "ended"}});
// {"play_level": {}} plays the showing board's level (of the harness or of the level scene) as a
// player does: answer after answer in the deck's order, each dragged once the deck takes input,
// until all are found ("answers": n only the next n; "msPerCell"; "timeout" (default 10000) for
// the deck to get ready); a drag that something over the board takes (a reminder's dimmer) is
// tried again every 250 ms within that time; it names the level and the answer that the board
// saw and did not take;
// {"board": {...}} scripts the harness (deck timing, holding and releasing the deck's answer
// completions, recording an answer through the puzzle model as a hint does).
// Dump sections "puzzles_stats_file_1", "hint_status" and "board_harness".
#pragma once

namespace vendrix::app {

void startBoardSteps();
void stopBoardSteps();

} // namespace vendrix::app
