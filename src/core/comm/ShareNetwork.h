// A share target: a network the player can share to, with its Arabic name, whether its app is
// there to share with, and the skeleton file of its share button.
#pragma once
#include <optional>
#include <string>

namespace vendrix {

class ShareNetwork {
  public:
    ShareNetwork(std::string name, std::string arabicName)
        : name(std::move(name)), arabicName(std::move(arabicName)) {}
    std::string name, arabicName;

    // "other" always; "facebook" always on iOS; else whether the system share service has the app.
    bool isInstalled() const;
    // "buttonShare" + WhatsApp, Facebook, X or More + ".json"; nothing when not installed.
    std::optional<std::string> getIcon() const;
};

} // namespace vendrix
