// Stand-ins for the phone's native services the engine offers: alerts (drawn by the engine as a
// modal group in the stage's top layer), opening a URL (web and mail addresses only), closing the
// app (a request the main loop reads) and the status bar (a flag).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display_object.h"

namespace vendrix::engine::native {

// What an alert's listener hears: "clicked" with the 1-based button index, or "cancelled"
// (index 0) when the alert was closed by cancelAlert.
struct AlertEvent {
    std::string action;
    int index = 0;
};
using AlertListener = std::function<void(const AlertEvent&)>;

// A modal alert: a dimmer that swallows touches and taps, a panel with the title, the message and
// one button per label. Buttons are named "alertButton1"... and answer taps.
// The texts are drawn ("alertTitle", "alertMessage", "alertButtonLabel1"...) and kept in fields
// and the dump.
class Alert : public Group {
  public:
    std::string_view typeName() const override { return "Alert"; }
    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    const std::vector<std::string>& buttons() const { return m_buttons; }
    bool isOpen() const { return !m_closed; }
    // Closes the alert as if the button with this 1-based index was tapped; false when there is
    // no such button or the alert is already closed.
    bool press(int index);
    nlohmann::json dump() const override;

  private:
    friend std::shared_ptr<Alert> showAlert(std::string, std::string, std::vector<std::string>,
                                            AlertListener);
    friend void cancelAlert(const std::shared_ptr<Alert>&);
    Alert() = default;
    void build();
    void close(AlertEvent event);
    std::string m_title, m_message;
    std::vector<std::string> m_buttons;
    AlertListener m_listener;
    bool m_closed = false;
};

using AlertPtr = std::shared_ptr<Alert>;

// Shows an alert on top of everything. With no labels it gets one "OK" button. The listener runs
// once, after the alert is gone.
AlertPtr showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                   AlertListener listener = {});
void cancelAlert(const AlertPtr& alert);
// The alerts on screen, oldest first.
std::vector<AlertPtr> openAlerts();

// Opens http, https and mailto addresses; anything else (file:, javascript:, custom schemes,
// addresses with control characters) is refused with a console line. Spaces become %20. Returns
// whether the address was accepted. Every accepted address is recorded; the desktop hands it to the
// launcher, which by default does nothing (tests and headless runs never start a browser).
bool openURL(std::string_view url);
const std::vector<std::string>& openedUrls();
using UrlLauncher = std::function<void(const std::string& url)>;
void setUrlLauncher(UrlLauncher launcher);

// Asks the app to close: the first request sends the life-cycle event "applicationExit" and runs
// the handler, if any; later ones do nothing. The main loop reads the flag.
void requestExit();
bool exitRequested();
void setExitHandler(std::function<void()> handler);

void setStatusBarHidden(bool hidden);
bool isStatusBarHidden();

// Forgets recorded URLs, the exit request, handlers and the status bar state (tests).
void reset();

} // namespace vendrix::engine::native
