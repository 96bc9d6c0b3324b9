/*
 * Builds a two-tab switch from two copies of each label, dark ones on the track and light ones in
 * a masked group above. The plate and the mask take their position from the same tabX value, at
 * creation and on each flip, which keeps the light text lined up with the plate. A finished touch
 * flips the state, starts both slides and then tells the owner.
 */
#include "ui/TabsToggleSwitch.h"

#include "core/app_consts.h"
#include "engine/effects.h"
#include "engine/transition.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {
const std::string kMale = "ذكر";
const std::string kFemale = "أنثى";

std::shared_ptr<Text> label(const std::string& s, double x, double y, Group* parent) {
    TextOptions t;
    t.text = s;
    t.x = x;
    t.y = y;
    t.font = kit_text::fontOf(app_consts::numFont);
    t.fontSize = 53;
    t.align = TextAlign::Center;
    return Text::create(t, parent);
}

// The selected tab's label: a layered text with a light face, seen through the window.
DTextPtr lightLabel(const std::string& s, double x, Group* parent) {
    DTextOptions d;
    d.text = s;
    d.font = kit_text::fontOf(app_consts::numFont);
    d.fontSize = 53;
    d.x = x;
    d.y = 1;
    d.t1Color = std::string(colors::simiWhite);
    d.parent = parent;
    return newDText(d);
}
} // namespace

// The order of creation is the stacking order: track, plate, dark labels, then the light group.
// The plate has to come before the labels, or it would cover them.
std::shared_ptr<TabsToggleSwitch> TabsToggleSwitch::create(const Options& o) {
    std::shared_ptr<TabsToggleSwitch> sw(new TabsToggleSwitch());
    const double w = o.width;
    sw->m_width = w;
    sw->initialState = o.initialState;
    // Any value but 2 counts as male, so 0 or 7 starts on the right tab too.
    sw->m_male = o.initialState != 2;
    sw->m_onToggle = o.onToggle;

    Bg3Parts::Options track;
    track.parent = sw.get();
    track.left = track.right = "res2/popup/daily_tab_bg_side.png";
    track.mirrorRight = true;
    track.center = "res2/popup/daily_tab_bg_center.png";
    track.width = w - 20;
    track.pureWidth = true;
    sw->bg = Bg3Parts::create(track);

    Bg3Parts::Options plate;
    plate.parent = sw.get();
    plate.left = plate.right = "res2/popup/daily_tab_side.png";
    plate.mirrorRight = true;
    plate.center = "res2/popup/daily_tab_center.png";
    plate.width = w / 2 - 40;
    plate.pureWidth = true;
    // With the default width of 300 the plate is given 300 / 2 - 40 = 110 and sits at 300 / 4 + 10
    // = 85, or at -85 for female.
    plate.x = sw->tabX(sw->m_male);
    sw->front = Bg3Parts::create(plate);
    sw->front->name = "tabPlate";

    const auto dark = colors::toRGB(colors::toggleBgText);
    sw->maleGroup = Group::create(sw.get());
    // The dark and light copies of a word must share the same x, about 95 at width 300, or the
    // word would appear to jump sideways as the window passes.
    sw->maleTextDark = label(kMale, w / 3.15, 4, sw->maleGroup.get());
    sw->maleTextDark->setFillColor(dark);
    sw->femaleGroup = Group::create(sw.get());
    sw->femaleTextDark = label(kFemale, -w / 3.15, 4, sw->femaleGroup.get());
    sw->femaleTextDark->setFillColor(dark);

    sw->fg = Group::create(sw.get());
    sw->fg->name = "tabLight";
    sw->maleTextLight = lightLabel(kMale, w / 3.15, sw->fg.get());
    sw->femaleTextLight = lightLabel(kFemale, -w / 3.15, sw->fg.get());
    if (auto mask = Mask::load("res2/popup/tab_mask.png")) {
        mask->scaleX = 0.75;
        // The window spans the switch's height, whatever the mask picture's own height.
        mask->scaleY = mask->texture ? o.height / mask->texture->height() : 1;
        // The window starts where the plate does; toggle later moves both to the same target.
        mask->x = sw->tabX(sw->m_male);
        sw->fg->setMask(mask);
    }

    // The listener is held by the switch itself, so it takes a weak reference to avoid keeping the
    // switch alive. Only the end of a touch flips, but each phase is reported as handled.
    std::weak_ptr<TabsToggleSwitch> weak = sw;
    sw->addEventListener("touch", [weak](Event& e) {
        if (e.phase == "ended")
            if (auto s = weak.lock()) s->toggle();
        return true;
    });
    return sw;
}

void TabsToggleSwitch::toggle() {
    m_male = !m_male;
    const double to = tabX(m_male);
    TransitionParams p;
    p.props = {{"x", to}};
    p.time = 200;
    p.easing = "inOutQuad";
    // Ends a slide still under way, so that a quick second flip sets off from the plate's present
    // place and two transitions don't pull at the same x.
    transition::cancel(front);
    transition::to(front, p);
    if (fg->mask()) {
        transition::cancel(fg);
        // Only the property changes; time and easing stay those of the plate, so the window keeps
        // pace with it.
        p.props = {{"maskX", to}};
        transition::to(fg, p);
    }
    // Comes last, so the owner finds maleSelected() already changed and the slides started.
    if (m_onToggle) m_onToggle(m_male);
}

} // namespace vendrix
