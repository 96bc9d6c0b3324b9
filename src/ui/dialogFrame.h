// What the settings and the share dialog are both built on: the dialog group with its content and
// its dark layer (the caller's or a new one), and, once the content is laid out from the top, the
// nine-part frame of that height with the close icon at its top-right corner, the content centred
// on it, and the showing through the popup container with a grow-in.
#pragma once
#include <functional>
#include <string>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"

namespace vendrix::dialogFrame {

// The content group inside dialog and the dark layer; with a parent both go into it first.
struct Begun {
    engine::GroupPtr content;
    engine::DisplayObjectPtr overlay;
};
Begun begin(comm_utils::PopupContent& dialog, const std::string& name, engine::Group* parent,
            engine::DisplayObjectPtr overlay);

// The frame of width by height (100 more each way with margins) behind the content, the close
// icon, and the dialog shown; onClosed runs as it starts closing.
void finish(const std::shared_ptr<comm_utils::PopupContent>& dialog, const std::string& name,
            double width, double height, bool margins, engine::DisplayObjectPtr overlay,
            std::function<void(comm_utils::CloseArg)> onClosed);

} // namespace vendrix::dialogFrame
