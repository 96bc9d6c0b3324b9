/*
 * Puts the shared parts of a popup around a dialog's own content. begin names the dialog and makes
 * its content group and overlay; the caller fills the content, and finish adds frame and close
 * icon, centres it all and shows the popup.
 */
#include "ui/dialogFrame.h"

#include "core/comm/utils.h"
#include "engine/image.h"
#include "core/Bg9Parts.h"

namespace vendrix::dialogFrame {

using namespace engine;

// The dialog must already be owned by a shared pointer when a parent is given, as shared_from_this
// is called on it.
Begun begin(comm_utils::PopupContent& dialog, const std::string& name, Group* parent,
            DisplayObjectPtr overlay) {
    Begun b;
    dialog.name = name;
    b.content = Group::create(&dialog);
    b.content->name = name + "Content";
    b.overlay = overlay ? std::move(overlay) : comm_utils::createBgOverlay(nullptr, 0.4);
    b.overlay->name = name + "Overlay";
    if (parent) {
        // The overlay goes in first so that it lies beneath the dialog.
        parent->insert(b.overlay);
        parent->insert(dialog.shared_from_this());
    }
    return b;
}

void finish(const std::shared_ptr<comm_utils::PopupContent>& d, const std::string& name,
            double width, double height, bool margins, DisplayObjectPtr overlay,
            std::function<void(comm_utils::CloseArg)> onClosed) {
    auto frame = Bg9Parts::newSimplePopup(d.get(), width, height, margins);
    frame->name = name + "Frame";
    // Content is laid out downwards from y 0, so the frame's centre is half the height down. With
    // height 600 the frame starts at 300 and the shift below brings it to 0, while a child at 50
    // ends at -250.
    frame->y = height / 2;
    // The frame is made after the content and would otherwise cover it.
    frame->toBack();
    // Reports taps as handled, so that one on the frame does not pass to what lies behind it.
    frame->addEventListener("tap", [](Event&) { return true; });
    frame->addEventListener("touch", [](Event&) { return true; });
    // The close icon's centre a twentieth of its height under the frame's top edge and a quarter
    // of its width inside the right edge.
    if (auto close = Image::create("res2/popup/bttnClose.png", 0, 0, d.get())) {
        close->name = name + "Close";
        const auto fb = frame->localBounds();
        close->x = fb.xMax - close->width() / 4;
        close->y = frame->y + fb.yMin + 0.05 * close->height();
        d->closeIcon = close;
    }
    // Centred on the frame.
    for (const auto& c : d->children())
        c->y -= height / 2;
    comm_utils::showPopup(d, {.overlay = std::move(overlay), .onClosed = std::move(onClosed)});
    comm_utils::addShowupTransition(d);
}

} // namespace vendrix::dialogFrame
