/*
 * Tweens a plain number p from 0 to 1 with the ordinary transition machinery and turns each value
 * into a colour. The write closure does the mixing and is shared by the start callback and the
 * proxy's updates, so both take the same route to the callback or the object.
 */
#include "ui/transition_color.h"

#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "core/colors.h"

namespace vendrix::transition_color {

using namespace engine;

namespace {

// An object of another kind is left as it is.
void applyColor(DisplayObject& obj, float r, float g, float b) {
    if (auto* text = dynamic_cast<Text*>(&obj))
        text->fillColor = {r, g, b, text->fillColor.a};
    else if (auto* shape = dynamic_cast<Shape*>(&obj))
        shape->fillColor = {r, g, b, shape->fillColor.a};
    else if (auto* image = dynamic_cast<Image*>(&obj))
        image->tint = {r, g, b, image->tint.a};
}

} // namespace

TransitionHandle fromtocolor(const std::shared_ptr<DisplayObject>& obj, const std::string& fromHex,
                             const std::string& toHex, double time, double delay, EasingRef ease,
                             std::function<void()> onComplete, UpdateColor onUpdateColor) {
    if (!obj) return {};
    const Color from = colors::toRGB(fromHex), to = colors::toRGB(toHex);
    // The tween does not keep the object alive. Once it is gone, onUpdateColor is no longer called
    // either.
    std::weak_ptr<DisplayObject> weak = obj;
    auto write = [weak, from, to, onUpdateColor](double p) {
        auto o = weak.lock();
        if (!o) return;
        // From 0.2 to 0.6, p = 0.5 gives 0.4. Nothing clamps p, so an overshooting ease at 1.1
        // gives 0.64.
        auto mix = [p](float a, float b) { return static_cast<float>(a + p * (b - a)); };
        float r = mix(from.r, to.r), g = mix(from.g, to.g), b = mix(from.b, to.b);
        if (onUpdateColor)
            onUpdateColor(r, g, b);
        else
            applyColor(*o, r, g, b);
    };
    auto proxy =
        TweenProxy::create({{"p", 0.0}}, [write](const TweenProxy& px) { write(px.get("p")); });
    TransitionParams params;
    params.props = {{"p", 1.0}};
    params.time = time;
    params.delay = delay;
    params.easing = std::move(ease);
    params.onStart = [write] { write(0); };
    params.onComplete = std::move(onComplete);
    params.owner = Owner(obj);
    return transition::to(proxy, std::move(params));
}

// The handle is dropped, so callers who need to cancel use fromtocolor.
void fromtocolorOpt(const Options& o) {
    fromtocolor(o.obj, o.from, o.to, o.time, o.delay, o.ease, o.onComplete, o.onUpdateColor);
}

} // namespace vendrix::transition_color
