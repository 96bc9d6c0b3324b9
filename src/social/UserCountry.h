// The player's country: found once by asking IP-geolocation services in the order of remote
// "countryServers", kept in setting "userCountry" for good (lower case), and mapped from its
// two-letter code to the English name that is also the stem of its flag picture.
// A service's answer counts only when it is a 2xx JSON object holding two letters under the
// service's member; anything else (a time-out after 2 s, an error, a page that is not JSON, a
// missing or odd value) sends the look-up on to the next service.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::UserCountry {

struct CountryEntry {
    std::string_view code; // lower-case ISO 3166 alpha-2
    std::string_view name; // short English name in lower case, the flag file's stem
};
const std::vector<CountryEntry>& countries();

struct GeoIpService {
    std::string url;   // empty when the deployment does not name the service
    std::string field; // the JSON member with the code
};
// The service of a key of "countryServers" ("firebase", "geoplugin", "ip-api", "ipgeolocation",
// "custom"); nothing for a key not in the table. The "custom" row is built once per run.
std::optional<GeoIpService> service(std::string_view key);

inline constexpr double kTimeoutMs = 2000;

std::optional<std::string> getCountrySavedCode();
// The saved code at once; otherwise a look-up whose result (as the service gave it, or nothing
// when every service failed) arrives later. A call while a look-up runs is dropped, callback
// included.
void getCountryCode(std::function<void(std::optional<std::string>)> cb);
std::optional<std::string> getCountryName(std::optional<std::string_view> code);
std::optional<std::string> getCountryFlag(std::optional<std::string_view> code);

// Forgets the running look-up and the custom row (a new run, in tests).
void resetForNewRun();

} // namespace vendrix::UserCountry
