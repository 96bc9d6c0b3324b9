// Judges a player's new display name: first the offline word check (LocalModeration, when the
// remote "moderateLocal" is on), then, with the chance "moderateProb" in percent, a yes-or-no
// question to the game's moderation service (deployment setting "moderationUrl", its messages
// endpoint). The service holds any AI key itself: the game sends none. The question is the
// remote "moderationPrompt" with "%s" replaced by the name reduced to letters and spaces.
//
// The verdict: moderated true accepts the name, false rejects it. A question that failed
// (network_error, server_error, unexpected_response) is no acceptance: tryLater says the caller
// should ask the player to try again later.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vendrix {

struct ModerationVerdict {
    bool moderated = false;
    bool isError = false;
    std::string code; // "network_error", "server_error" or "unexpected_response"
    std::string msg;  // for the log
};

namespace Moderation {

using Callback = std::function<void(const ModerationVerdict&)>;

inline constexpr double kDefaultTimeoutMs = 10000;

// Calls cb once with the verdict: before returning when the offline check or the chance
// decides, later when the service is asked.
void moderateContent(std::string_view text, Callback cb);
// Asks the service about text; cb runs once, later.
void claudeModerationText(std::string_view text, Callback cb);

// True when the verdict is a failed check: the name is neither accepted nor rejected.
inline bool tryLater(const ModerationVerdict& v) {
    return v.isError;
}

// The name as it goes into the question: characters above U+007F, ASCII letters and spaces.
std::string reduced(std::string_view text);
// The prompt template with every "%s" replaced by the name, literally.
std::string question(std::string_view templ, std::string_view name);
// What the service's answer text says: false for yes or a refusal to answer, true otherwise.
bool verdictOf(std::string_view answer);

} // namespace Moderation
} // namespace vendrix
