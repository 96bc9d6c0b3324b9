// The overlay-scene message popup: the modal overlay scene "popup_scene" builds the popup from
// the parameters show() handed it, over a dim overlay, and reports a button or a cancel only
// after it has shrunk away and the scene has faded out.
#pragma once
#include <memory>

#include "engine/composer.h"
#include "ui/popup.h"
#include "ui/popup_build.h"

namespace vendrix::popup {

class PopupScene : public engine::Scene {
  public:
    void setParams(PopupParams params);
    // x of column i of n buttons b wide across the popup's inner width.
    double centerOfColumn(int i, int n, double b) const;
    void create(engine::SceneEvent& e) override;
    void show(engine::SceneEvent& e) override;
    void updateTitle(const std::string& text);
    void hide(engine::SceneEvent& e) override;
    void destroy(engine::SceneEvent& e) override;

    const detail::Resolved& params() const { return m_r; }
    const std::shared_ptr<MessageContent>& popupGroup() const { return m_popup; }
    bool answered() const { return m_answered; }

  private:
    // Shrinks the popup away, hides the scene, and runs fn 205 ms after the fade began.
    void dismiss(std::function<void()> fn);
    detail::Resolved m_r;
    std::shared_ptr<MessageContent> m_popup;
    bool m_answered = false, m_dismissing = false;
};

// Shows "popup_scene" with a 150 ms fade, modal, built from params.
void showPopupScene(PopupParams params);
// Registers "popup_scene" with the scene manager (the game does it at start-up).
void registerPopupScene();

} // namespace vendrix::popup
