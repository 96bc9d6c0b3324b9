/*
 * Moves the game between scenes and overlays and times the effects that join them. gotoScene,
 * showOverlay and hideOverlay share one path: finish what is running, send the will phases, then
 * hand runEffect the views and a done callback that sends the did phases. Without an effect, done
 * runs at once inside the call; otherwise the frame hook moves the views through update until
 * endEffect puts them back and calls done. Scene handlers may call the composer themselves, so
 * effects leave m_effects before they end, and several steps check the state again after an event.
 */
#include "engine/composer.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

namespace vendrix::engine {

namespace {

constexpr double kTinyScale = 0.001;

void resetView(DisplayObject& v) {
    v.x = v.y = 0;
    v.xScale = v.yScale = 1;
    v.alpha = 1;
}

bool knownEffect(const std::string& e) {
    static const char* known[] = {"fade",    "crossFade",  "slideLeft",    "slideRight",
                                  "slideUp", "slideDown",  "fromLeft",     "fromRight",
                                  "fromTop", "fromBottom", "zoomInOutFade"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return e == k; });
}

// Scales a view about the middle of the screen.
void zoom(DisplayObject& v, double s, double cx, double cy) {
    // The zoom effect reaches 0 halfway through; this floor keeps the view's scale above zero
    // there.
    s = std::max(s, kTinyScale);
    v.xScale = v.yScale = s;
    // Shifts the view so that its middle stays put: with cx 160 and s 0.5, x becomes 80, and 80 +
    // 160 * 0.5 is 160 again.
    v.x = cx * (1 - s);
    v.y = cy * (1 - s);
}

// Puts the two views where the effect has them at progress p (0..1).
void applyEffect(const std::string& kind, double p, DisplayObject* out, DisplayObject* in) {
    auto& d = Display::get();
    double w = d.actualContentWidth(), h = d.actualContentHeight();
    double q = easing::outQuad(p, 1, 0, 1); // slides ease out
    if (kind == "fade") {
        // The old view is gone by the halfway point, and only then does the new one appear: at p
        // 0.25 the old alpha is 0.5 and the new one 0, at p 0.75 it is the reverse.
        if (out) out->alpha = p < 0.5 ? 1 - 2 * p : 0;
        if (in) in->alpha = p < 0.5 ? 0 : 2 * p - 1;
    } else if (kind == "crossFade") {
        if (out) out->alpha = 1 - p;
        if (in) in->alpha = p;
    } else if (kind == "slideLeft" || kind == "fromRight") {
        if (in) in->x = w * (1 - q);
        // The "from" kinds share the incoming movement but leave the old view where it is.
        if (out && kind == "slideLeft") out->x = -w * q;
    } else if (kind == "slideRight" || kind == "fromLeft") {
        if (in) in->x = -w * (1 - q);
        if (out && kind == "slideRight") out->x = w * q;
    } else if (kind == "slideUp" || kind == "fromBottom") {
        if (in) in->y = h * (1 - q);
        if (out && kind == "slideUp") out->y = -h * q;
    } else if (kind == "slideDown" || kind == "fromTop") {
        if (in) in->y = -h * (1 - q);
        if (out && kind == "slideDown") out->y = h * q;
    } else if (kind == "zoomInOutFade") {
        double cx = d.contentCenterX(), cy = d.contentCenterY();
        if (out) {
            double s = p < 0.5 ? 1 - 2 * p : 0;
            zoom(*out, s, cx, cy);
            out->alpha = s;
        }
        if (in) {
            double s = p < 0.5 ? 0 : 2 * p - 1;
            zoom(*in, s, cx, cy);
            in->alpha = s;
        }
    }
}

} // namespace

Composer& Composer::get() {
    static Composer c;
    return c;
}

Composer::Composer() {
    // The hook is added when get first makes the composer, so effects advance with the frames
    // without anyone calling update by hand.
    Runtime::get().addFrameHook([this](double now) { update(now); });
}

void Composer::registerScene(const std::string& name, Factory factory) {
    m_factories[name] = std::move(factory);
}

bool Composer::hasScene(const std::string& name) const {
    return m_factories.count(name) > 0 || m_scenes.count(name) > 0;
}

std::string Composer::currentSceneName() const {
    return m_current ? m_current->name() : std::string();
}

std::string Composer::overlayName() const {
    return m_overlay ? m_overlay->name() : std::string();
}

std::shared_ptr<Scene> Composer::currentScene() const {
    return m_current;
}

std::shared_ptr<Scene> Composer::getScene(const std::string& name) const {
    auto it = m_scenes.find(name);
    return it == m_scenes.end() ? nullptr : it->second;
}

SceneBackHandler& SceneBackHandler::operator=(std::function<bool()> fn) {
    m_fn = std::move(fn);
    // The owner is noted at the moment of setting. An empty function clears it, and ownedBy then
    // matches no scene.
    m_owner = m_fn ? Composer::get().actingScene() : nullptr;
    return *this;
}

void Composer::releaseHandlersOf(const Scene* s) {
    // Only handlers set by this scene are dropped. One that the next scene set in its show(will)
    // survives the old scene's hide(did).
    if (onBack.ownedBy(s)) onBack = nullptr;
    if (overlayOnBack.ownedBy(s)) overlayOnBack = nullptr;
}

void Composer::send(const std::shared_ptr<Scene>& s, const char* event, const char* phase,
                    const nlohmann::json& params, Scene* parent) {
    if (!s) return;
    auto keep = s; // the handler may remove the scene
    SceneEvent e{event, phase, s->name(), params, parent};
    const Scene* outer = m_acting;
    // Back handlers set while the event runs belong to this scene, even if it is not yet the
    // current one. Sends can nest, for example when a show handler calls gotoScene, so Restore
    // puts back the outer scene rather than null.
    m_acting = keep.get();
    struct Restore {
        const Scene*& acting;
        const Scene* outer;
        ~Restore() { acting = outer; }
    } restore{m_acting, outer};
    Runtime::get().guard([&] {
        std::string_view ev = event;
        if (ev == "create")
            keep->create(e);
        else if (ev == "show")
            keep->show(e);
        else if (ev == "hide")
            keep->hide(e);
        else
            keep->destroy(e);
    });
}

std::shared_ptr<Scene> Composer::load(const std::string& name, const nlohmann::json& params) {
    // A scene that was kept comes back as it is: create is not sent again, and new params reach it
    // only through show.
    if (auto s = getScene(name)) return s;
    auto f = m_factories.find(name);
    if (f == m_factories.end() || !f->second) {
        logLine("composer: no scene named \"" + name + "\"");
        return nullptr;
    }
    std::shared_ptr<Scene> s;
    Runtime::get().guard([&] { s = f->second(); });
    if (!s) {
        logLine("composer: scene \"" + name + "\" could not be made");
        return nullptr;
    }
    s->m_name = name;
    s->m_view = Group::create();
    s->m_view->name = name;
    s->m_view->isVisible = false;
    // Stored before create is sent, so the create handler can already find its own scene by name.
    m_scenes[name] = s;
    send(s, "create", "", params);
    return s;
}

void Composer::runEffect(Effect e) {
    if (!e.kind.empty() && !knownEffect(e.kind)) {
        logLine("composer: unknown effect \"" + e.kind + "\", changing without one");
        e.kind.clear();
    }
    if (e.kind.empty() || e.time <= 0) {
        // Nothing is animated here, so input is not locked and done is called directly; going
        // through endEffect would release a lock that was never taken.
        if (e.out) resetView(*e.out);
        if (e.in) resetView(*e.in);
        if (e.done) e.done();
        return;
    }
    e.start = Clock::get().nowMs();
    // Puts the views at their starting places now, so the new view does not stand at its final
    // place until the first update.
    applyEffect(e.kind, 0, e.out.get(), e.in.get());
    // Each effect in m_effects holds one input lock, given back by endEffect or reset.
    Runtime::get().lockInput();
    m_effects.push_back(std::move(e));
}

void Composer::update(double nowMs) {
    // Effects that end run their did phases after every effect of this frame has moved.
    std::vector<Effect> finished;
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        double p = std::clamp((nowMs - it->start) / it->time, 0.0, 1.0);
        // Summed frame times can fall a hair short of the full time: 30 frames of 1000/60 ms
        // should make 500. The small margin ends the effect on that frame instead of one later.
        if (nowMs - it->start >= it->time - 1e-6) p = 1;
        applyEffect(it->kind, p, it->out.get(), it->in.get());
        if (p >= 1) {
            // Finished effects are taken off the list before their callbacks run, because a did
            // phase may start a new effect and so change m_effects, which would break this loop.
            finished.push_back(std::move(*it));
            it = m_effects.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& e : finished)
        endEffect(e);
}

void Composer::endEffect(Effect& e) {
    Runtime::get().unlockInput();
    // The views are back at rest before done runs, so did phases never see a view that is half
    // moved or faded.
    if (e.out) resetView(*e.out);
    if (e.in) resetView(*e.in);
    if (e.done) e.done();
}

void Composer::finishEffects() {
    while (!m_effects.empty()) {
        Effect e = std::move(m_effects.front());
        // Removed before it ends, so a did phase that calls finishEffects does not end the same
        // effect twice. The loop goes on until the list is empty, which includes effects started
        // by those did phases.
        m_effects.erase(m_effects.begin());
        endEffect(e);
    }
}

bool Composer::gotoScene(const std::string& name, const SceneOptions& options) {
    // Ends the last change first, so its did phases come before the will phases of this one.
    finishEffects();
    if (m_current && m_current->name() == name) {
        logLine("composer: \"" + name + "\" is already showing");
        return false;
    }
    if (!hasScene(name)) {
        logLine("composer: no scene named \"" + name + "\"");
        return false;
    }
    // With no effect and no time, the overlay's hide phases and its destroy all run inside this
    // call, before the current scene hears hide(will).
    if (m_overlay) hideOverlay("", 0);
    auto prev = m_current;
    if (prev) send(prev, "hide", "will", options.params);
    auto next = load(name, options.params);
    if (!next) return false;
    auto& layer = *Display::get().scenes();
    layer.insert(next->view());
    resetView(*next->view());
    next->view()->isVisible = true;
    m_current = next;
    if (prev) m_previous = prev->name();
    send(next, "show", "will", options.params);

    Effect e;
    e.kind = options.effect;
    e.time = options.time;
    e.out = prev ? prev->view() : nullptr;
    e.in = next->view();
    // The callback holds shared pointers to both scenes, so they live until their did phases have
    // run.
    e.done = [this, prev, next, params = options.params] {
        if (prev && prev != m_current) prev->view()->isVisible = false;
        // This handler may itself go back to prev, so m_current is compared again before prev
        // loses its back handlers.
        if (prev) send(prev, "hide", "did", params);
        // The scene has gone: what it left on the back key goes with it.
        if (prev && prev != m_current) releaseHandlersOf(prev.get());
        send(next, "show", "did", params);
    };
    runEffect(std::move(e));
    return true;
}

bool Composer::showOverlay(const std::string& name, const SceneOptions& options) {
    finishEffects();
    if (!hasScene(name)) {
        logLine("composer: no scene named \"" + name + "\"");
        return false;
    }
    if (m_overlay) hideOverlay("", 0);
    auto ov = load(name, options.params);
    if (!ov) return false;
    auto& layer = *Display::get().overlay();
    if (options.isModal) {
        // An invisible screen-wide rect under the overlay takes every touch and tap.
        auto& d = Display::get();
        auto blocker = Rect::create(d.screenOriginX() + d.actualContentWidth() / 2,
                                    d.screenOriginY() + d.actualContentHeight() / 2,
                                    d.actualContentWidth(), d.actualContentHeight(), &layer);
        blocker->name = "overlayBlocker";
        blocker->isVisible = false;
        blocker->isHitTestable = true;
        blocker->addEventListener("touch", [](Event&) { return true; });
        blocker->addEventListener("tap", [](Event&) { return true; });
        // Held weakly, so a blocker that has already gone needs no care in removeBlocker.
        m_blocker = blocker;
    }
    layer.insert(ov->view());
    resetView(*ov->view());
    ov->view()->isVisible = true;
    m_overlay = ov;
    Scene* parent = m_current.get();
    send(ov, "show", "will", options.params, parent);
    Effect e;
    e.kind = options.effect;
    e.time = options.time;
    e.in = ov->view();
    e.done = [this, ov, params = options.params] {
        // If the overlay was hidden from its own show(will) handler, m_overlay no longer matches
        // and no did phase follows.
        if (m_overlay == ov) send(ov, "show", "did", params, m_current.get());
    };
    runEffect(std::move(e));
    return true;
}

void Composer::hideOverlay(const std::string& effect, double timeMs) {
    if (!m_overlay) return;
    // An overlay still fading in finishes first, so its phases stay in order.
    finishEffects();
    auto ov = m_overlay;
    // The did phases that finishEffects just ran may have hidden the overlay already.
    if (!ov) return;
    // Cleared before the hide phases go out, so a handler that calls hideOverlay again returns at
    // once.
    m_overlay = nullptr;
    Scene* parent = m_current.get();
    send(ov, "hide", "will", nullptr, parent);
    removeBlocker();
    Effect e;
    e.kind = effect;
    e.time = timeMs;
    e.out = ov->view();
    e.done = [this, ov] {
        send(ov, "hide", "did", nullptr, m_current.get());
        releaseHandlersOf(ov.get());
        // An overlay is destroyed as soon as it has hidden, and its next showing creates it anew.
        // Scenes left through gotoScene stay in m_scenes until they are removed.
        destroyScene(ov);
    };
    runEffect(std::move(e));
}

void Composer::removeBlocker() {
    if (auto b = m_blocker.lock()) b->removeSelf();
    m_blocker.reset();
}

void Composer::destroyScene(const std::shared_ptr<Scene>& s) {
    if (!s) return;
    auto it = m_scenes.find(s->name());
    // Only the very object stored under the name is destroyed, so a second call for the same
    // scene, or one whose name now belongs to a newer scene, does nothing.
    if (it == m_scenes.end() || it->second != s) return;
    m_scenes.erase(it);
    send(s, "destroy", "", nullptr);
    releaseHandlersOf(s.get());
    if (s->view()) s->view()->removeSelf();
    // Ends after the destroy handler, so callbacks that check the token count the scene as alive
    // until then.
    s->m_liveness.end();
}

void Composer::removeScene(const std::string& name) {
    auto s = getScene(name);
    if (!s) return;
    if (s == m_current || s == m_overlay) {
        logLine("composer: \"" + name + "\" is showing and stays");
        return;
    }
    // A scene still sliding out finishes before it goes.
    for (auto& e : m_effects)
        if (e.out == s->view()) {
            finishEffects();
            // finishEffects has emptied m_effects, so going on with this loop would use dead
            // iterators.
            break;
        }
    destroyScene(s);
}

void Composer::removeHidden() {
    // Names are gathered first because removeScene erases from m_scenes, which would upset a loop
    // over it. A name that a destroy handler has removed meanwhile is simply not found.
    std::vector<std::string> names;
    for (auto& [n, s] : m_scenes)
        if (s != m_current && s != m_overlay) names.push_back(n);
    for (auto& n : names)
        removeScene(n);
}

int Composer::pushPopupBack(std::function<bool()> fn) {
    // Ids count up from 1 and are not reused before reset, so removing the same handler twice does
    // no harm to a newer one.
    int id = m_nextBackId++;
    popupBack.push_back(BackHandler{id, std::move(fn)});
    return id;
}

void Composer::removePopupBack(int id) {
    popupBack.erase(std::remove_if(popupBack.begin(), popupBack.end(),
                                   [&](const BackHandler& h) { return h.id == id; }),
                    popupBack.end());
}

nlohmann::json Composer::dump() const {
    nlohmann::json hidden = nlohmann::json::array();
    for (auto& [n, s] : m_scenes)
        if (s != m_current && s != m_overlay) hidden.push_back(n);
    nlohmann::json j{{"current", currentSceneName()},
                     {"previous", m_previous},
                     {"overlay", overlayName()},
                     {"hidden", hidden},
                     {"changing", isChanging()},
                     {"popupBack", popupBack.size()},
                     {"backDisabled", backDisabled},
                     {"overlayOnBack", static_cast<bool>(overlayOnBack)},
                     {"onBack", static_cast<bool>(onBack)},
                     {"returnTo", returnTo ? nlohmann::json(*returnTo) : nlohmann::json()},
                     {"returnParams", returnParams}};
    return j;
}

void Composer::reset() {
    // One unlock for each running effect, to match the locks taken in runEffect. The effects are
    // then dropped without their did phases, and scenes go without a destroy event.
    for (size_t i = 0; i < m_effects.size(); ++i)
        Runtime::get().unlockInput();
    m_effects.clear();
    removeBlocker();
    for (auto& [n, s] : m_scenes) {
        if (s->view()) s->view()->removeSelf();
        s->m_liveness.end();
    }
    m_scenes.clear();
    // The factories go too, so scenes must be registered again before gotoScene can find them.
    m_factories.clear();
    m_current = m_overlay = nullptr;
    m_previous.clear();
    m_acting = nullptr;
    popupBack.clear();
    backDisabled = false;
    overlayOnBack = nullptr;
    onBack = nullptr;
    returnTo.reset();
    returnParams = nullptr;
    m_nextBackId = 1;
}

} // namespace vendrix::engine
