// The side panel that the side-menu button slides in: a dark backdrop that hides the panel on a
// touch, a light column at the left edge with the screen's items, and the share dialog its share
// item opens. This is the panel's least form, as far as the button and the back key use it; the
// full list of items belongs to the menu screens. One panel is current at a time.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"

namespace vendrix::DrazzPanel {

class Panel : public engine::Group {
  public:
    std::string_view typeName() const override { return "DrazzPanel"; }
    std::string screenName;
    engine::DisplayObjectPtr backdrop;
    engine::GroupPtr column;
    std::vector<engine::GroupPtr> items;
    std::weak_ptr<engine::DisplayObject> menuButton;
    std::function<void()> onHide;
    bool showing = false;
    int backId = 0;

    // Stops listening and closes a popup opened from the panel.
    void clear();
    void hide();
};
using PanelPtr = std::shared_ptr<Panel>;

// Builds the panel for screenName ("main", "books", "page" or "board") into the scene view and
// makes it the current one.
PanelPtr createSlidingPanel(engine::Group* sceneView, const engine::DisplayObjectPtr& menuButton,
                            std::function<void()> onHide, const std::string& screenName);
// Shows the current panel unless it already shows; onShown when its last item starts to appear.
void showSlidingPanel(std::function<void()> onShown = {});
PanelPtr current();
// The share dialog opened from the panel while it is still open, else nullptr.
comm_utils::PopupContainerPtr hasActivePopup();
// Closes and forgets that dialog; true when there was one.
bool closeActivePopup();
// What the back item of a level's panel does once the panel has hidden (the level scene leaves
// for the map); an empty function clears it.
void setBoardBack(std::function<void()> fn);
// Opens the share dialog as the panel's share item does.
comm_utils::PopupContainerPtr openShareDialog();

} // namespace vendrix::DrazzPanel
