// "prize_host": a plain scene that opens the prize-claim popup over a resources header, for
// scripted runs and screenshots. Params: {"kind", "count", "share2Double", "animPrize",
// "subTitle", "height", "header" (default true)}.
#pragma once

namespace vendrix::app {

void registerPrizeHost();

} // namespace vendrix::app
