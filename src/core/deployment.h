// The deployment settings: endpoints, ids and credentials that the build does not carry. They come
// from one JSON object, the file of --config or else "deployment.json" in the documents folder.
// A missing key means that service is off; with no file the game runs offline as a guest.
// Values are never written to the log, the dump or any data file.
// Keys read so far: "timeUrl" (the network clock's time page), "placeholderUserId" and
// "placeholderUserName" (the record tied to a social login before any login); the geo-IP
// services of UserCountry: "countryLookupUrl" (the game's own endpoint, whole), "geopluginUrl",
// "ipApiUrl", "ipgeolocationUrl" (base addresses) and "ipgeolocationApiKey"; the picture uploads
// of FileUploader: "uploadServerUrl", "uploadServerAuth", "storageBucket", "storageRegion",
// "storageEndpoint", "storageAccessKeyId" and "storageSecretKey" (scrambled; only a deployment
// that accepts storage keys on the device gives them), "uploadTimeoutMs", "storageScheme",
// "storageHost", "storagePathStyle"; the short-link service of the dynamic links:
// "shortLinksEndpoint" (its shortening address) and "shortLinksApiKey"; the ad stand-in's
// placeholder in a window: "adPlaceholderSec" {"show": seconds it stays, "skip": seconds until it
// can be closed} (5 and 2 when absent); the store pages of the maker's other games:
// "storeAppPageIos", "storeProviderToken", "storeAppPageAndroid" and "storePackagePrefix"; the
// profile's data-deletion request: "dataDeletionEmail" (where it goes) and "dataDeletionConstant"
// (the 16-character constant of its verification code).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::deployment {

enum class LoadResult { Loaded, NoFile, Damaged };

// configFile empty: "deployment.json" in the documents folder. A file that is not one JSON
// object turns every service off, with a console line naming the file (never its content).
LoadResult load(const std::string& configFile);
// Replaces the settings wholesale (tests, tools); a non-object clears them.
void setAll(nlohmann::json settings);

bool has(std::string_view key);
// The value, or null when the key is absent.
nlohmann::json get(std::string_view key);
// A text value that is not empty; anything else counts as missing.
std::optional<std::string> getString(std::string_view key);

} // namespace vendrix::deployment
