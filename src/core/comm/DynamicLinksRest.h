// Dynamic links formed on the device: the long link of a parameter record (the short-link domain,
// "?link=" and the deep link, then one query key per other field that has one) and the request
// that asks the short-link service to shorten it: POST {"longDynamicLink": long link}, answered
// with {"shortLink": ...}. The service's address is the remote "dlrShortenUrl" when set, else the
// deployment's "shortLinksEndpoint" with its "shortLinksApiKey" (never logged).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix {

// What every link request answers: the short link, or the long one when none came back.
struct LinkResult {
    std::string url;
    std::optional<bool> shorten; // true: url is a short link; absent when none was asked
};
using LinkCallback = std::function<void(const LinkResult&)>;

namespace DynamicLinksRest {

// Line feeds become CR LF, then every byte but an ASCII letter, digit or space becomes "%XX"
// (upper-case hex), then spaces become "+".
std::string urlEncode(std::string_view text);
// The long link of a record (fields without a query key are not written).
std::string longLink(const nlohmann::json& record);
// The shortening request; cb gets the short link or nothing.
void shortenUrl(const std::string& longLink,
                std::function<void(const std::optional<std::string>&)> cb);
// With `shorten` set the shortening runs ({short link, true} or {long link, false}); otherwise
// {long link} at once.
void buildUrl(const nlohmann::json& record, LinkCallback cb);
// The short-link service's address (read once per run), or nothing when none is set.
std::optional<std::string> serviceAddress();
// The address is read once per run; a new run reads it again.
void resetForNewRun();

} // namespace DynamicLinksRest
} // namespace vendrix
