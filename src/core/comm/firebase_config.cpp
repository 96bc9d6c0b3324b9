#include "core/comm/firebase_config.h"

#include "core/app_configuration.h"
#include "engine/json_text.h"
#include "platform/remote_config.h"

namespace vendrix::firebase_config {

using json = nlohmann::json;

namespace {

// Watches the decoder: whether it accepted any token before failing, and where it failed. A text
// rejected before its first token was accepted, and that does not begin with a blank, "fails at
// its first character": it is a bare word, not broken JSON.
struct FirstTokenWatch : nlohmann::json_sax<json> {
    bool accepted = false;
    std::size_t errorByte = 0;
    bool take() { return accepted = true; }
    bool null() override { return take(); }
    bool boolean(bool) override { return take(); }
    bool number_integer(number_integer_t) override { return take(); }
    bool number_unsigned(number_unsigned_t) override { return take(); }
    bool number_float(number_float_t, const string_t&) override { return take(); }
    bool string(string_t&) override { return take(); }
    bool binary(binary_t&) override { return take(); }
    bool start_object(std::size_t) override { return take(); }
    bool key(string_t&) override { return take(); }
    bool end_object() override { return take(); }
    bool start_array(std::size_t) override { return take(); }
    bool end_array() override { return take(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        errorByte = position;
        if (auto* pe = dynamic_cast<const json::parse_error*>(&ex)) errorByte = pe->byte;
        return false;
    }
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

Decoded decode(std::string_view text) {
    Decoded d;
    if (text.empty()) return d;
    if (engine::jsonNestsTooDeep(text)) {
        d.kind = Decoded::Kind::Broken;
        return d;
    }
    json value = engine::parseJson(text);
    if (!value.is_discarded()) {
        if (value.is_null()) {
            d.kind = Decoded::Kind::Broken;
            return d;
        }
        d.kind = Decoded::Kind::Value;
        d.value = std::move(value);
        return d;
    }
    FirstTokenWatch watch;
    json::sax_parse(text, &watch);
    d.errorByte = watch.errorByte;
    if (!watch.accepted && !isBlank(text.front())) {
        d.kind = Decoded::Kind::PlainText;
        d.value = std::string(text);
    } else {
        d.kind = Decoded::Kind::Broken;
    }
    return d;
}

void init() {
    platform::remoteConfigService().init();
}

double cacheExpirySec() {
    auto hours = app_configuration::typed("ParseTTL", getVal("ParseTTL", json(4)),
                                          app_configuration::Type::Number);
    double h = hours ? hours->get<double>() : 4.0;
    if (!(h > 0)) h = 4.0; // a zero or negative span would fetch on every resume
    return h * 3600.0;
}

void refresh() {
    // Nothing waits for the fetch; what it activates is seen by the next reads.
    platform::remoteConfigService().fetch(cacheExpirySec(), nullptr);
}

std::optional<json> getVal(std::string_view key, const std::optional<json>& def) {
    // The backend's master key passes every access rule of the server: whatever the remote side
    // holds under it never reaches the game.
    if (key == app_configuration::masterKey.name) return std::nullopt;
    Decoded d = decode(platform::remoteConfigService().getString(key));
    switch (d.kind) {
    case Decoded::Kind::Value:
    case Decoded::Kind::PlainText:
        return std::move(d.value);
    case Decoded::Kind::Empty:
    case Decoded::Kind::Broken:
        break;
    }
    return def;
}

} // namespace vendrix::firebase_config
