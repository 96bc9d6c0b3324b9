// The application's life-cycle listener (start, resume, suspend, exit), the entrance interstitial
// preload run on start and resume, and the day check of a start: the daily spin, the streak of
// daily opens and the achievements for a long streak and for 40 days since the first open.
// Days are days of the year (1 to 366), compared as the stored values always were. The current
// scene, when it is the level board and a PausableScene, follows resume, suspend and exit.
#pragma once
#include "core/PausableScene.h"

namespace vendrix::life_cycle {

void install();
void entrancePreload();
void dayCheck();

} // namespace vendrix::life_cycle
