/*
 * The typed readers share value(), which settles remote against default before cfg::typed checks
 * the kind.
 */
#include "social/noti_config.h"

namespace vendrix::noti_config {

namespace cfg = app_configuration;
using json = nlohmann::json;

std::optional<json> value(cfg::Key key) {
    auto v = cfg::get(key);
    // A remote 0 is kept, because json does not count the number 0 as equal to false.
    if (!v || v->is_null() || *v == json(false)) return cfg::defaultOf(key.name);
    return v;
}

bool flag(cfg::Key key) {
    auto v = cfg::typed(key.name, value(key), cfg::Type::Boolean);
    // No usable value reads as false.
    return v && v->get<bool>();
}

double number(cfg::Key key, double fallback) {
    auto v = cfg::typed(key.name, value(key), cfg::Type::Number);
    return v ? v->get<double>() : fallback;
}

std::optional<json> list(cfg::Key key) {
    return cfg::typed(key.name, value(key), cfg::Type::List);
}

} // namespace vendrix::noti_config
