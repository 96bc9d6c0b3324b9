/*
 * Switches between two children by visibility alone, with both staying in the group. The picture
 * button funnels its start and each flip through show(), while the item group sets its children
 * directly at creation and through setState afterwards, which also notifies the owner.
 */
#include "ui/ToggleButton.h"

#include "core/colors.h"

namespace vendrix {

using namespace engine;

std::shared_ptr<ToggleButton> ToggleButton::create(Group* parent, const std::string& onImage,
                                                   const std::string& offImage, bool state,
                                                   std::optional<std::string> tint) {
    std::shared_ptr<ToggleButton> b(new ToggleButton());
    b->state = state;
    b->m_tint = std::move(tint);
    b->onImg = Image::create(onImage, 0, 0, b.get());
    b->offImg = Image::create(offImage, 0, 0, b.get());
    b->show();
    if (parent) parent->insert(b);
    return b;
}

// Tints only the picture being shown, so the other gets its tint the first time it appears. A
// picture that could not be made is skipped.
void ToggleButton::show() {
    if (onImg) onImg->isVisible = state;
    if (offImg) offImg->isVisible = !state;
    auto& shown = state ? onImg : offImg;
    if (shown && m_tint) shown->tint = colors::toRGB(*m_tint);
}

void ToggleButton::toggle() {
    state = !state;
    show();
}

// Either object may be null; the item then shows nothing in that state. The start state is applied
// without going through onToggled.
std::shared_ptr<ToggleableItem> ToggleableItem::create(DisplayObjectPtr enabledObject,
                                                       DisplayObjectPtr disabledObject,
                                                       bool state) {
    std::shared_ptr<ToggleableItem> item(new ToggleableItem());
    item->m_enabled = std::move(enabledObject);
    item->m_disabled = std::move(disabledObject);
    if (item->m_enabled) item->insert(item->m_enabled);
    if (item->m_disabled) item->insert(item->m_disabled);
    item->state = state;
    if (item->m_enabled) item->m_enabled->isVisible = state;
    if (item->m_disabled) item->m_disabled->isVisible = !state;
    return item;
}

// Makes no check for an unchanged state, so select() on a selected item calls onToggled again. The
// call comes last, when state and visibility already agree.
void ToggleableItem::setState(bool s) {
    state = s;
    if (m_enabled) m_enabled->isVisible = s;
    if (m_disabled) m_disabled->isVisible = !s;
    if (onToggled) onToggled(*this, s);
}

} // namespace vendrix
