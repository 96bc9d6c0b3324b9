/*
 * Makes a pressable button out of a skeleton view. create chooses and loads the skeleton file,
 * ties an optional tag object to a bone and registers the listeners. touch handles only the look
 * of pressing and letting go, while tap plays the sound and runs the caller's action; setEnabled
 * switches between the two looks through the same press animations.
 */
#include "ui/SpineButton.h"

#include "engine/error.h"
#include "engine/runtime.h"
#include "core/Sounds.h"
#include "ui/SpineUtils.h"

namespace vendrix {

using namespace engine;

int SpineButton::widthClass(double width) {
    for (int i = 0; i < 4; ++i)
        if (kClassWidths[i] + 4 >= width) return i + 1;
    return 4;
}

std::string SpineButton::stockFile(const std::string& color, double width) {
    return "buttonDefault" + std::to_string(widthClass(width)) + "_" + color + ".json";
}

std::shared_ptr<SpineButton> SpineButton::create(SpineButtonOptions opt) {
    std::string file = opt.jsonFile;
    if (file.empty()) {
        if (!opt.width) throw ScriptError("SpineButton: a width is needed without a jsonFile");
        file = stockFile(opt.color, *opt.width);
    }
    auto b = makeView<SpineButton>();
    SpineUtils::loadInto(*b, opt.atlasFile, file, opt.mix);
    b->tagParentName = opt.tagParentName;
    b->noSound = opt.noSound;
    if (opt.scale) b->scale(*opt.scale);
    if (opt.parent) opt.parent->insert(b);
    if (opt.tag) {
        b->tag = opt.tag;
        b->insert(opt.tag);
        b->m_tagRestY = opt.tag->y;
        // The callback is stored in the button itself, so a strong pointer would form a cycle and
        // the button would never be freed.
        std::weak_ptr<SpineButton> weak = b;
        b->setOnUpdate([weak](const GroupPtr&) {
            auto self = weak.lock();
            if (!self || !self->tag) return;
            if (!self->tagParent) {
                // Looked up on the first redraw and then kept; while the bone is not found, each
                // redraw tries again.
                self->tagParent = self->getBoneGroup(self->tagParentName);
                if (!self->tagParent) return;
                // The rest height is the setup pose's: the first redraw usually comes with the
                // first press, when the bone has already left it.
                self->m_boneRestY = self->tagParent->data->y;
            }
            // The bone's y points up and the tag's down, hence the reversed difference: a bone
            // that sinks from 10 to 6 moves the tag 4 down the screen.
            self->tag->y = self->m_tagRestY + (self->m_boneRestY - self->tagParent->y);
        });
    }
    // Moved last, since the lines above still read opt.
    b->m_opt = std::move(opt);
    // Raw pointers: the listeners belong to the button and go with it.
    SpineButton* self = b.get();
    b->addEventListener("touch", [self](Event& e) { return self->touch(e); });
    b->addEventListener("tap", [self](Event& e) { return self->tap(e); });
    return b;
}

void SpineButton::scaleTag(double to) {
    if (!tag) return;
    // A quick release arrives while the press tween still runs; without the cancel both would
    // drive the tag's scale.
    if (tagTrans) transition::cancel(tagTrans);
    tagTrans = {};
    TransitionParams p;
    p.props = {{"xScale", to}, {"yScale", to}};
    p.time = 90;
    p.easing = "inOutQuad";
    tagTrans = transition::to(tag, p);
}

bool SpineButton::touch(Event& e) {
    if (disabled || disposed()) return false;
    auto me = std::static_pointer_cast<SpineButton>(shared_from_this());
    if (e.phase == "began") {
        Runtime::get().setFocus(me, e.id);
        // Clearing first lets the press show at once instead of waiting behind queued animations.
        // The release below is queued without clearing, so it follows the press.
        state->clearTrack(0);
        if (!m_opt.addIdle.empty()) queue(m_opt.addIdle, false, 0, true);
        queue(m_opt.pressInName);
        scaleTag(0.96);
    } else if (e.phase == "ended" || e.phase == "cancelled") {
        // A cancelled touch (a scroll view took it, the system interrupted) lets go the same way,
        // without a tap: the engine sends taps after "ended" only.
        Runtime::get().setFocus(nullptr, e.id);
        queue(m_opt.pressOutName);
        scaleTag(1);
    }
    return true;
}

bool SpineButton::tap(Event& e) {
    if (disposed()) return false;
    // A disabled button makes no sound, and its tap goes to its own callback.
    if (disabled) return m_opt.onDisabledTap ? m_opt.onDisabledTap(e) : false;
    if (!noSound) Sounds::play(Sounds::tap);
    return m_opt.onTap ? m_opt.onTap(e) : false;
}

void SpineButton::setEnabled(bool on) {
    // Setting the state it already has returns here, so the animation is not replayed.
    if (on == !disabled || disposed()) return;
    state->clearTrack(0);
    disabled = !on;
    if (on) {
        queue(m_opt.pressOutName);
        if (tag) tag->alpha = 1;
    } else {
        // A disabled button rests in its pressed look, with the tag slightly faded.
        queue(m_opt.pressInName);
        if (tag) tag->alpha = 0.9;
    }
}

} // namespace vendrix
