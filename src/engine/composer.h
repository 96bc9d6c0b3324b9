// The scene manager: named scenes made on first use, shown and hidden with will/did phases, an
// effect between them, modal overlays, and the back-key fields that every scene and popup keeps
// here. Scene views live in the stage's scenes layer, overlay views in its overlay layer.
//
// gotoScene(B) from A: A hide(will); B create (first time); B show(will); the effect;
// A hide(did); B show(did). Touches are locked while an effect runs.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"
#include "engine/liveness.h"

namespace vendrix::engine {

class Scene;

struct SceneEvent {
    std::string name;  // create, show, hide, destroy
    std::string phase; // will or did for show and hide
    std::string sceneName;
    nlohmann::json params;   // the params of the gotoScene or showOverlay that caused it
    Scene* parent = nullptr; // an overlay's parent: the scene beneath it
};

// A scene of the game subclasses this and builds into view().
class Scene {
  public:
    virtual ~Scene() = default;
    virtual void create(SceneEvent&) {}
    virtual void show(SceneEvent&) {}
    virtual void hide(SceneEvent&) {}
    virtual void destroy(SceneEvent&) {}

    const GroupPtr& view() const { return m_view; }
    const std::string& name() const { return m_name; }
    // Ends when the scene is destroyed: callbacks that capture the scene check it.
    LivenessToken token() const { return m_liveness.token(); }

  private:
    friend class Composer;
    std::string m_name;
    GroupPtr m_view;
    Liveness m_liveness;
};

struct SceneOptions {
    std::string effect{}; // none (empty), fade, crossFade, slideLeft, slideRight, slideUp,
                          // slideDown, fromLeft, fromRight, fromTop, fromBottom, zoomInOutFade
    double time = 500;    // ms
    nlohmann::json params{};
    bool isModal = false; // overlays: nothing beneath gets touches or taps
};

// A back handler on the popup stack; true when it consumed the key.
struct BackHandler {
    int id = 0;
    std::function<bool()> fn;
};

// The back handler of a scene (onBack, overlayOnBack): it belongs to the scene that set it (the
// scene handling a scene event then, else the current scene) and goes when that scene has
// hidden or is destroyed, so a handler never outlives the scene it calls into.
class SceneBackHandler {
  public:
    SceneBackHandler& operator=(std::function<bool()> fn);
    explicit operator bool() const { return static_cast<bool>(m_fn); }
    bool operator()() const { return m_fn(); }
    // The handler itself, to call after the field may have changed.
    std::function<bool()> function() const { return m_fn; }
    bool ownedBy(const Scene* s) const { return m_fn && s && m_owner == s; }

  private:
    std::function<bool()> m_fn;
    const Scene* m_owner = nullptr; // compared, never followed
};

class Composer {
  public:
    static Composer& get();
    using Factory = std::function<std::shared_ptr<Scene>()>;

    void registerScene(const std::string& name, Factory factory);
    bool hasScene(const std::string& name) const;

    // False (with a console line) for an unknown scene or the scene already showing.
    bool gotoScene(const std::string& name, const SceneOptions& options = {});
    bool showOverlay(const std::string& name, const SceneOptions& options = {"fade", 150});
    void hideOverlay(const std::string& effect = "fade", double timeMs = 200);
    // Destroys every scene that is not showing.
    void removeHidden();
    // Destroys a hidden scene; the current scene stays.
    void removeScene(const std::string& name);

    std::string currentSceneName() const;
    std::string previousSceneName() const { return m_previous; }
    std::string overlayName() const;
    std::shared_ptr<Scene> currentScene() const;
    std::shared_ptr<Scene> overlay() const { return m_overlay; }
    std::shared_ptr<Scene> getScene(const std::string& name) const;
    bool isChanging() const { return !m_effects.empty(); }
    // Ends running effects at once (their did phases run now).
    void finishEffects();

    // ---- back-key fields (the back-key chain reads them) ----
    std::vector<BackHandler> popupBack;
    int pushPopupBack(std::function<bool()> fn);
    void removePopupBack(int id);
    bool backDisabled = false;
    SceneBackHandler overlayOnBack;
    SceneBackHandler onBack;
    std::optional<std::string> returnTo; // none: the back key leaves the game
    nlohmann::json returnParams;

    // The scene stack for the runner's dump.
    nlohmann::json dump() const;
    // Forgets every scene and field; views are taken off the stage (call before the stage goes).
    void reset();

    void update(double nowMs);

  private:
    Composer();
    struct Effect {
        std::string kind;
        double start = 0, time = 0;
        GroupPtr out, in;
        std::function<void()> done;
    };
    std::shared_ptr<Scene> load(const std::string& name, const nlohmann::json& params);
    void send(const std::shared_ptr<Scene>& s, const char* event, const char* phase,
              const nlohmann::json& params, Scene* parent = nullptr);
    void runEffect(Effect e);
    void endEffect(Effect& e); // puts the views back and runs the did phases
    void destroyScene(const std::shared_ptr<Scene>& s);
    void removeBlocker();
    // Drops the back handlers that the scene set.
    void releaseHandlersOf(const Scene* s);
    friend class SceneBackHandler;
    // The scene whose event is being handled, else the current one.
    const Scene* actingScene() const { return m_acting ? m_acting : m_current.get(); }

    std::map<std::string, Factory> m_factories;
    std::map<std::string, std::shared_ptr<Scene>> m_scenes;
    std::shared_ptr<Scene> m_current, m_overlay;
    std::string m_previous;
    std::vector<Effect> m_effects;
    std::weak_ptr<DisplayObject> m_blocker;
    int m_nextBackId = 1;
    const Scene* m_acting = nullptr;
};

} // namespace vendrix::engine
