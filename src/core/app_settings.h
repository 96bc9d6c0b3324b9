// The player's local settings: one store over the data file "settings2" with a built-in default
// for some keys. Callers name a key through its field here (soundOn is stored as "soundKey");
// a key that no field names is stored under its own text.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/comm/comm_datasaver.h"

namespace vendrix::app_settings {

// field, stored key
#define VENDRIX_SETTINGS_KEYS(X)                                                                   \
    X(maxSolvedLevelKey, "maxSolvedLevelKey")                                                      \
    X(lastOpenedLevelKey, "lastOpenedLevelKey")                                                    \
    X(lastPlayedLevel, "lastPlayedLevel")                                                          \
    X(mapShowProg, "mapShowProg")                                                                  \
    X(justCompletePage, "justCompletePage")                                                        \
    X(justCompleteBook, "justCompleteBook")                                                        \
    X(justStartPage, "justStartPage")                                                              \
    X(solvedBookAnim, "solvedBookAnim")                                                            \
    X(allBooksShown, "allBooksShown")                                                              \
    X(collectedChest, "collectedChest")                                                            \
    X(secretRevealed, "secretRevealed")                                                            \
    X(triviaDownloadedVer, "triviaDownloadedVer")                                                  \
    X(triviaLastClaimed, "triviaLastClaimed")                                                      \
    X(solvedSpecial, "solvedSpecial")                                                              \
    X(showSpProg, "showSpProg")                                                                    \
    X(lastStars, "lastStars")                                                                      \
    X(timerStatus, "ticks")                                                                        \
    X(currPuzzVersion, "currPuzzVersion")                                                          \
    X(firstPuzzVersion, "firstPuzzVersion")                                                        \
    X(puzzleMapping, "puzzleMapping")                                                              \
    X(puzzVer1TypeCount, "puzzVer1TypeCount")                                                      \
    X(dailySolved, "dailySolved")                                                                  \
    X(dailyBought, "dailyBought")                                                                  \
    X(progressId, "progressId")                                                                    \
    X(soundOn, "soundKey")                                                                         \
    X(volume, "volume")                                                                            \
    X(gameExplained, "gameExp")                                                                    \
    X(hintExplained, "hintExp")                                                                    \
    X(paintShExp, "paintShExp")                                                                    \
    X(cardScaleExp, "cardScaleExp")                                                                \
    X(proverbExp, "proverbExp")                                                                    \
    X(dailyExplained, "dailyExp")                                                                  \
    X(videoExpTimes, "videoExpTimes")                                                              \
    X(spinVideoExpTimes, "spinVideoExpTimes")                                                      \
    X(refilledHints, "refilledHints")                                                              \
    X(achQuickNextLevel, "achQuickNextLevel")                                                      \
    X(flipPaid, "flipPaid")                                                                        \
    X(rateTimes, "rateTimes")                                                                      \
    X(rateSuggested, "rateSuggested")                                                              \
    X(rateShownLevel, "rateShownLevel")                                                            \
    X(shareTimes, "shareTimes")                                                                    \
    X(shareSuggested, "shareSuggested")                                                            \
    X(followUsCount, "followUsCount")                                                              \
    X(fbLoginAwarded, "fbLoginAwarded")                                                            \
    X(fbInviteDialogShown, "fbInviteDialogShown")                                                  \
    X(fbInviteRewards, "fbInviteRewards")                                                          \
    X(VidwatchedFor, "VidwatchedFor")                                                              \
    X(VidwatchedDoubleItem, "VidwatchedDoubleItem")                                                \
    X(wheelSpinned, "wheelSpinned")                                                                \
    X(wheelLastVid, "wheelLastVid")                                                                \
    X(wheelDaily, "wheelDaily")                                                                    \
    X(firstSpin, "firstSpin")                                                                      \
    X(lastOpenedDay, "lastOpenedDay")                                                              \
    X(aggregateOpens, "aggregateOpens")                                                            \
    X(firstOpenDay, "firstOpenDay")                                                                \
    X(associatedWith, "associatedWith2")                                                           \
    X(fbSessionValid, "fbSessionValid")                                                            \
    X(fbUserLoggedIn, "fbUserLoggedIn")                                                            \
    X(fbRestored, "fbRestored")                                                                    \
    X(fbRestored2, "fbRestored2")                                                                  \
    X(emeySaved, "emeySaved")                                                                      \
    X(appleSignUserId, "appleSignUserId")                                                          \
    X(userId, "userId")                                                                            \
    X(wasGuest, "wasGuest")                                                                        \
    X(userCountry, "userCountry")                                                                  \
    X(cloudId, "cloudId")                                                                          \
    X(lastSyncTime, "lastSyncTime")                                                                \
    X(friendsCount, "friendsCount")                                                                \
    X(friendsObjId, "friendsObjId")                                                                \
    X(friendsDataFetchTime, "friendsDataFetchTime")                                                \
    X(friendsScoreFetchTime, "friendsScoreFetchTime")                                              \
    X(defeatedCheckMaxLevel, "defeatedCheckMaxLevel")                                              \
    X(DlgUserPath, "DlgUserPath")                                                                  \
    X(askSigninLastLevel, "askSigninLastLevel")                                                    \
    X(notiAsked, "notiAsked")                                                                      \
    X(notiAskOpenLastLevel, "notiAskOpenLastLevel")                                                \
    X(notiAskPageLastLevel, "notiAskPageLastLevel")                                                \
    X(notiAskedWheel, "notiAskedWheel")                                                            \
    X(myIfdaAccepted, "myIfdaAccepted")                                                            \
    X(promosShown, "promosShown")                                                                  \
    X(headersShown, "headersShown")                                                                \
    X(updatePopupShown, "updatePopupShown")                                                        \
    X(bookNotificationShown, "bookNotificationShown")                                              \
    X(totalUpTime, "totalUpTime")                                                                  \
    X(sessionUpTime, "sessionUpTime")                                                              \
    X(rewardedInterP1Answer, "rewardedInterP1Answer")                                              \
    X(coinsGiven, "coinsGiven")                                                                    \
    X(appleSignInfo, "appleSignInfo")                                                              \
    X(dailyPuzzOpened, "dailyPuzzOpened")                                                          \
    X(timerStatus2, "ticks2")

#define VENDRIX_SETTINGS_FIELD(field, stored) inline constexpr std::string_view field = stored;
VENDRIX_SETTINGS_KEYS(VENDRIX_SETTINGS_FIELD)
#undef VENDRIX_SETTINGS_FIELD

inline constexpr const char* kFileName = "settings2";

// The stored value, or the key's built-in default (null for a key without one). A list or
// object default is a fresh copy every time.
nlohmann::json get(std::string_view key);
// Stores the value (null removes the key, so it reads its default again) and writes the file.
void set(std::string_view key, nlohmann::json value);
// Element i (from 1) of a list-valued key, stored or default; null past the end.
nlohmann::json getAtIndex(std::string_view key, int i);
// Sets element i (from 1) of the list as get reads it and stores the list. A list shorter than i
// is padded with nulls; i below 1 changes nothing.
void setAtIndex(std::string_view key, int i, nlohmann::json value);
// Stores the value plus 1; an absent value (or one that is not a number) counts as 0.
void inc(std::string_view key);
bool getCoinsGiven(const nlohmann::json& id);
void setCoinsGiven(const nlohmann::json& id);
// Empties "settings2" but the sound switch, the volume, the country, the guest mark, the level-set
// versions and the revealed secrets, which are stored back explicitly; written once.
void resetToDefaults();

nlohmann::json defaultFor(std::string_view key);
// The stored key of a field name ("soundOn" -> "soundKey"); any other text is its own key.
std::string_view storedKey(std::string_view name);

// The store behind the module; reload() reads "settings2" again as a new run would.
DataSaver& store();
void reload();

// The runner's {"set": {key: value, ...}} step: keys by field name or stored key; null removes.
// False with a reason when the argument is not an object.
bool applySetStep(const nlohmann::json& arg, std::string* error = nullptr);
// The runner's dump section: what "settings2" holds now.
nlohmann::json dumpSection();

} // namespace vendrix::app_settings
