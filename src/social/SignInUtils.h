// The controls through which a player signs in, signs out and syncs by hand: the Google, Apple
// and Facebook sign-in strips, the sign-out button with its confirmation, and the sync button.
// The profile dialog, the main menu and the map page's sign-in popup place them.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "engine/display_object.h"
#include "ui/SpineButton.h"

namespace vendrix::SignInUtils {

struct ButtonOptions {
    double x = 0, y = 0;
    double width = 481; // sign-in strips
    double heightScale = 1;
    double scale = 1;               // of the whole group
    std::optional<double> height{}; // sign-in strips: the strip's height; its own by default
    // Sign-in strips: called with (group, true) once the sign-in succeeded; the sign-out button:
    // once the player is signed out.
    std::function<void(const engine::DisplayObjectPtr& group, bool ok)> signListener;
};

// A group at (x, y) in parent holding the strip; a tap signs in with that provider.
engine::GroupPtr createFacebookButton(engine::Group* parent, const ButtonOptions& options);
engine::GroupPtr createGoogleButton(engine::Group* parent, const ButtonOptions& options);
engine::GroupPtr createAppleButton(engine::Group* parent, const ButtonOptions& options);

class SignoutGroup : public engine::Group {
  public:
    std::string_view typeName() const override { return "SignoutGroup"; }
    SpineButtonPtr button;
    void setEnabled(bool on);
};
std::shared_ptr<SignoutGroup> createSignoutButton(engine::Group* parent,
                                                  const ButtonOptions& options);
// The sync button itself, inside a new group added to parent at (x, y).
SpineButtonPtr createSyncDataButton(engine::Group* parent, const ButtonOptions& options);

// The texts of the popups, for the screens and tests.
inline constexpr const char* kSignoutTitle = "تسجيل الخروج";
inline constexpr const char* kSignoutFailedTitle = "تعذّر تسجيل الخروج!";
inline constexpr const char* kCheckConnection = "تأكد إتصالك بالإنترنت ثم حاول مجدداً";
inline constexpr const char* kWipeButton = "قم بحذف جميع البيانات";

// Shows the result popups (title, text); nothing: the modal message popup. Tests set their own.
using MessagePresenter = std::function<void(const std::string& title, const std::string& text)>;
void setMessagePresenter(MessagePresenter presenter);

// What the sign-out button does after the player confirmed: the forced upload, then the
// sign-out; a failure of either opens the failure popup and keeps the player signed in.
void confirmSignout(const std::shared_ptr<SignoutGroup>& group,
                    std::function<void(const engine::DisplayObjectPtr&, bool)> signListener);

} // namespace vendrix::SignInUtils

namespace vendrix::AppleSignin {

// Whether the Apple sign-in button is offered on this device.
bool isEnabled();
// Whether the Apple sign-in service still authorises that user; the stand-in authorises the
// user id of the last Apple sign-in (setting "appleSignUserId") while the account is signed in.
void isSignedIn(const std::string& appleUserId, std::function<void(bool)> cb);

} // namespace vendrix::AppleSignin
