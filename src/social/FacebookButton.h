// The profile dialog's Facebook control: a Facebook sign-in strip for a signed-out player, and a
// connected / not-connected switch for a signed-in one. It follows the Facebook log-in
// ("OnFbEvent") and the sign-in state ("SignEvent"); its owner ends it with despose().
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/runtime.h"

namespace vendrix {

class FacebookButton : public engine::Group {
  public:
    enum class Status { Connected, Disconnected, SignIn };
    static const char* toString(Status s); // "connected", "disconnected", "sign_in"

    struct Options {
        engine::Group* parent = nullptr;
        std::function<void(std::optional<Status> previous, Status now)> onStatusChanged;
        double width = 481;
        double heightScale = 1;
        std::function<void(const engine::DisplayObjectPtr& strip, bool ok)> signListener;
    };

    static std::shared_ptr<FacebookButton> create(Options options);
    std::string_view typeName() const override { return "FacebookButton"; }

    bool isConnected() const { return fbButtonState == Status::Connected; }
    void updateFbButtonState(Status state);
    engine::DisplayObjectPtr createFbButton();
    bool handleFbButtonTap();
    void updateFbButton();
    void handleFbEvent(const engine::Event& e);
    void handleSignEvent(const engine::Event& e);
    void despose(bool animated);

    Options options;
    Status fbButtonState = Status::SignIn;
    bool signedIn = false, fbConnected = false;
    engine::DisplayObjectPtr fbConnectButton;

    FacebookButton() = default;

  private:
    engine::ListenerId m_fbListener = 0, m_signListener = 0;
    bool m_disposed = false;
    bool m_hasState = false;
};

} // namespace vendrix
