/*
 * Looks up one game constant by its text key: the one key that depends on the platform is answered
 * first, all others come from a table built on the first call.
 */
#include "core/app_consts.h"

#include "engine/device_profile.h"

namespace vendrix::app_consts {

using nlohmann::json;

nlohmann::json get(std::string_view key) {
    static const json table = {
        {bold, "Ara Hamah 1964 B"},
        {font, "Ara Hamah 1964 R Regular"},
        {answerText, "Ara Hamah Alislam"},
        {questionText, "Ping AR + LT Bold.otf"},
        {titleText, "BalooBhaijaan2-Regular"},
        {tileFont, "Ara Hamah Alislam"},
        {dashFont, "MarkaziText-Bold"},
        {uiFont, "Ara Hamah Alislam"},
        {numFont, "Ara Hamah Homs"},
        {oldFont, "MarkaziText-Bold"},
        {promoFont, "Hacen Tunisia Bold"},
        {daily, "Ara Hamah AlThawra"},
        {allOpen, false},
        {dailyVersion, 3},
    };
    // Kept apart from the static table, which is filled once, since this value is chosen from the
    // current device on each call.
    if (key == appShortKey)
        return engine::currentDevice().platform == engine::Platform::iOS ? "plumvetchIos_"
                                                                         : "plumvetchAnd_";
    auto it = table.find(key);
    return it == table.end() ? json() : *it;
}

} // namespace vendrix::app_consts
