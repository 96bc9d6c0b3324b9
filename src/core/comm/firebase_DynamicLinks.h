// The link builder: a link parameter record that starts from the game's base values
// (app_configuration::getDynamicParams) and is handed to one back-end for the finished link: the
// device-side REST form (DynamicLinksRest) when the remote "DlgUseRest" is true, else the
// dynamic-links plug-in (platform/dynamic_links). The choice is read once per run.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "core/comm/DynamicLinksRest.h"

namespace vendrix::firebase_DynamicLinks {

class Builder {
  public:
    // Each field of overrides (a record) replaces or adds its field of the base record.
    explicit Builder(const nlohmann::json& overrides = nlohmann::json::object());

    Builder& setLink(const std::string& url);
    Builder& setTitle(const std::string& text);
    Builder& setDesc(const std::string& text);
    Builder& setImageUrl(const std::string& url);
    Builder& setShorten(bool flag);
    Builder& setCampaign(const std::string& text);
    Builder& setMedium(const std::string& text);
    Builder& setSource(const std::string& text);

    const nlohmann::json& params() const { return m_params; }
    // cb gets the link result exactly once, later or (without shortening) at once.
    void buildUrl(LinkCallback cb) const;

  private:
    nlohmann::json m_params;
};

// The back-end of this run: true for the REST form.
bool usesRest();
// Forgets the back-end choice (a new run, tests).
void resetForNewRun();

} // namespace vendrix::firebase_DynamicLinks
