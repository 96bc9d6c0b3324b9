/*
 * Passes popup parameters to an overlay scene and closes that scene again with one outcome.
 * showPopupScene parks the parameters under a fresh id, and create takes them out, resolves them
 * and builds the popup with hooks back into the scene. The close action, a button and the back key
 * all check m_dismissing, so the first of them wins and later ones are dropped. The callbacks
 * carry a token and test it before touching the scene, as they may fire after it is gone.
 */
#include "ui/popup_scene.h"

#include <map>

#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "engine/transition.h"

namespace vendrix::popup {

using namespace engine;

namespace {
// Parameters carry functions and display objects, so the scene's JSON params only name them.
std::map<int, PopupParams>& pending() {
    static std::map<int, PopupParams> m;
    return m;
}
int g_nextId = 0;
} // namespace

void showPopupScene(PopupParams params) {
    int id = ++g_nextId;
    pending()[id] = std::move(params);
    SceneOptions o;
    o.effect = "fade";
    o.time = 150;
    o.isModal = true;
    o.params = {{"popupId", id}};
    // When the overlay is refused, create does not collect the entry, so it is removed here;
    // otherwise its callbacks would stay in the map for the run.
    if (!Composer::get().showOverlay("popup_scene", o)) pending().erase(id);
}

void registerPopupScene() {
    Composer::get().registerScene("popup_scene", [] { return std::make_shared<PopupScene>(); });
}

void PopupScene::setParams(PopupParams params) {
    m_r = detail::resolve(std::move(params), false);
}

double PopupScene::centerOfColumn(int i, int n, double b) const {
    // Before create has built a background, the resolved frame width stands in for it.
    double W = m_popup && m_popup->bg ? m_popup->bg->width() : m_r.frameWidth;
    return columnX(i, n, b, W - 42);
}

void PopupScene::create(SceneEvent& e) {
    PopupParams params;
    if (e.params.is_object() && e.params.contains("popupId")) {
        auto it = pending().find(e.params["popupId"].get<int>());
        if (it != pending().end()) {
            params = std::move(it->second);
            // The entry is used once. An unknown or absent id leaves params at its defaults, and
            // the popup is still built.
            pending().erase(it);
        }
    }
    setParams(std::move(params));
    const auto& d = Display::get();
    auto overlay = comm_utils::createBgOverlay(view().get(), 0.6);
    overlay->name = "popupSceneOverlay";
    m_popup = MessageContent::create();
    m_popup->name = "popupScenePopup";
    m_popup->closeable = m_r.p.closeable;
    view()->insert(m_popup);
    m_popup->x = d.contentCenterX();
    m_popup->y = m_r.popupY;

    auto token = this->token();
    detail::Hooks hooks;
    hooks.closeAction = [this, token] {
        if (token.alive()) dismiss(m_r.p.onCancel);
        return true;
    };
    // The order matters: a dead scene counts as answered, and m_answered is not read from it.
    hooks.answered = [this, token] { return !token.alive() || m_answered; };
    hooks.onButton = [this, token](const std::string& id, const Event& ev) {
        if (!token.alive()) return;
        m_answered = true;
        dismiss(detail::callbackFor(m_r.p, id, ev));
    };
    detail::build(*m_popup, m_r, false, hooks);
    comm_utils::addShowupTransition(m_popup);
}

void PopupScene::show(SceneEvent& e) {
    auto& c = Composer::get();
    if (e.phase == "will") {
        if (m_r.sound) Sounds::play(*m_r.sound);
        return;
    }
    auto token = this->token();
    // The back key skips the shrink: it starts the fade and calls onCancel directly. The callback
    // is copied first because m_r belongs to the scene being hidden. A popup that is not closeable
    // still returns true, so the key goes no further.
    c.overlayOnBack = [this, token] {
        if (!token.alive()) return false;
        if (m_r.p.closeable && !m_dismissing) {
            m_dismissing = true;
            auto cancel = m_r.p.onCancel;
            Composer::get().hideOverlay("fade", 200);
            if (cancel) cancel();
        }
        return true;
    };
}

void PopupScene::updateTitle(const std::string& text) {
    if (m_popup && m_popup->titleText) m_popup->titleText->setText(text);
}

void PopupScene::hide(SceneEvent& e) {
    if (e.phase == "will") Composer::get().overlayOnBack = nullptr;
}

void PopupScene::destroy(SceneEvent&) {
    if (m_popup) {
        if (m_popup->positive) m_popup->positive->despose();
        if (m_popup->negative) m_popup->negative->despose();
    }
}

// Needs m_popup, so create must have run.
void PopupScene::dismiss(std::function<void()> fn) {
    if (m_dismissing) return;
    m_dismissing = true;
    for (auto& t : {std::static_pointer_cast<DisplayObject>(m_popup->textView),
                    std::static_pointer_cast<DisplayObject>(m_popup->titleText)})
        if (t)
            transition::to(
                t, {.props = {{"rotation", 20}}, .easing = comm_utils::inOutCubicOvershoot2});
    auto token = this->token();
    // fn is captured by value and started 5 ms after the 200 ms fade ends, when the scene may no
    // longer exist.
    comm_utils::addDismissTransition(m_popup, {.onComplete = [token, fn] {
                                         if (!token.alive()) return;
                                         Composer::get().hideOverlay("fade", 200);
                                         if (fn) performWithDelay(205, fn);
                                     }});
}

} // namespace vendrix::popup
