// Every test and benchmark process installs the hooks of the lower folders of src/ before it
// starts, as the game's start-up does, so a lower module sees what the higher ones offer.
#include "app/layer_hooks.h"

namespace {

struct LayerHooks {
    LayerHooks() { vendrix::app::installLayerHooks(); }
};

const LayerHooks g_layerHooks;

} // namespace
