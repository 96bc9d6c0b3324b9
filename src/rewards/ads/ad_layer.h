// The ad layer as a whole: one call that forgets every ad module's state, so a new run (or a test)
// starts from a fresh SDK stand-in, queue, pacing and consent.
#pragma once

namespace vendrix::ad_layer {

void resetForNewRun();

} // namespace vendrix::ad_layer
