// Stand-in for the engine's dynamic-links plug-in: builds a long link from a link parameter
// record by itself and shortens it through the short-link service it was configured with (on a
// phone the plug-in's own configuration names it; here the game passes the deployment's address).
// Replies are records: {"url": ...} on success, {"isError": true, "error": ...} otherwise.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::platform::dynamic_links {

using ReplyCallback = std::function<void(const nlohmann::json& reply)>;

// The service's full address (key included); empty: every shortening fails.
void configure(std::string shortenEndpoint);
bool isConfigured();
// The long link of the record: its domain, "?link=" and the deep link, then the preview and
// platform fields it knows.
std::string buildLink(const nlohmann::json& record);
void shortenLink(const std::string& longLink, ReplyCallback cb);
// Shortenings asked since the last reset.
int shortenCount();
void resetForNewRun();

} // namespace vendrix::platform::dynamic_links
