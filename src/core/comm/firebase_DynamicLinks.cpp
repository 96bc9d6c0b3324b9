/*
 * Collects link parameters in a JSON record and turns them into a finished link through one of two
 * back-ends. The setters overwrite single fields and return the builder for chaining; buildUrl
 * then passes the whole record on. usesRest fixes the route at its first call, so a changed
 * setting counts only after resetForNewRun.
 */
#include "core/comm/firebase_DynamicLinks.h"

#include <optional>

#include "core/app_configuration.h"
#include "platform/dynamic_links.h"

namespace vendrix::firebase_DynamicLinks {

using json = nlohmann::json;

namespace {

std::optional<bool>& restChoice() {
    static std::optional<bool> choice;
    return choice;
}

// Unless "shorten" is a true boolean, the callback runs before this returns and gets the long
// link.
void buildWithPlugin(const json& params, LinkCallback cb) {
    namespace dl = platform::dynamic_links;
    std::string longLink = dl::buildLink(params);
    bool shorten = params.contains("shorten") && params["shorten"].is_boolean() &&
                   params["shorten"].get<bool>();
    if (!shorten) {
        if (cb) cb(LinkResult{longLink, false});
        return;
    }
    if (!dl::isConfigured()) dl::configure(DynamicLinksRest::serviceAddress().value_or(""));
    dl::shortenLink(longLink, [longLink, cb](const json& reply) {
        // The tests run in this order because each one relies on those before it. An error reply,
        // or one without text under "url", still gives the caller a link: the long one, with the
        // flag false.
        bool ok = reply.is_object() && !reply.value("isError", false) && reply.contains("url") &&
                  reply["url"].is_string() && !reply["url"].get<std::string>().empty();
        if (cb)
            cb(ok ? LinkResult{reply["url"].get<std::string>(), true}
                  : LinkResult{longLink, false});
    });
}

} // namespace

bool usesRest() {
    auto& c = restChoice();
    if (!c) c = app_configuration::getBool(app_configuration::DlgUseRest).value_or(false);
    return *c;
}

void resetForNewRun() {
    restChoice().reset();
}

// Overrides that are not an object are ignored. A field replaces the base field as a whole; nested
// values are not merged.
Builder::Builder(const json& overrides) : m_params(app_configuration::getDynamicParams()) {
    if (overrides.is_object())
        for (auto& [k, v] : overrides.items())
            m_params[k] = v;
}

Builder& Builder::setLink(const std::string& url) {
    m_params["link"] = url;
    return *this;
}
Builder& Builder::setTitle(const std::string& text) {
    m_params["socialMetaTagTitle"] = text;
    return *this;
}
Builder& Builder::setDesc(const std::string& text) {
    m_params["socialMetaTagDescriptionText"] = text;
    return *this;
}
Builder& Builder::setImageUrl(const std::string& url) {
    m_params["socialMetaTagImageURL"] = url;
    return *this;
}
Builder& Builder::setShorten(bool flag) {
    m_params["shorten"] = flag;
    return *this;
}
Builder& Builder::setCampaign(const std::string& text) {
    m_params["analyticsCampaign"] = text;
    return *this;
}
Builder& Builder::setMedium(const std::string& text) {
    m_params["analyticsMedium"] = text;
    return *this;
}
Builder& Builder::setSource(const std::string& text) {
    m_params["analyticsSource"] = text;
    return *this;
}

void Builder::buildUrl(LinkCallback cb) const {
    if (usesRest())
        DynamicLinksRest::buildUrl(m_params, std::move(cb));
    else
        buildWithPlugin(m_params, std::move(cb));
}

} // namespace vendrix::firebase_DynamicLinks
