/*
 * Builds the run's backend objects together on the first accessor call and keeps them in one slot
 * until resetForNewRun() empties it. The five accessors go through objects(), so whichever is
 * called first triggers the build and all share one set. The inbox listener asks for
 * compositeServer() on each call instead of holding it, so after a reset it reaches the new
 * objects.
 */
#include "social/DBs.h"

#include "core/deployment.h"
#include "engine/device_profile.h"
#include "platform/auth_service.h"
#include "platform/realtime_database.h"

namespace vendrix::DBs {

namespace {

struct Objects {
    std::shared_ptr<ParseServer> parse;
    std::shared_ptr<FirebaseDbRest> rest;
    std::shared_ptr<FirebaseDbPlugin> plugin;
    std::shared_ptr<FirebaseServer> firebase;
    std::shared_ptr<CompositeServer> composite;
};

std::unique_ptr<Objects>& slot() {
    static std::unique_ptr<Objects> o;
    return o;
}

Objects& objects() {
    auto& o = slot();
    if (o) return *o;
    o = std::make_unique<Objects>();
    std::string dbUrl = deployment::getString("realtimeDatabaseUrl").value_or("");
    platform::auth::setServiceUrl(deployment::getString("authUrl"));
    // Has to come before the plug-in back-end is made, because on a device that constructor
    // already calls into rtdb.
    platform::rtdb::init(dbUrl);
    o->parse = std::make_shared<ParseServer>();
    o->rest = std::make_shared<FirebaseDbRest>(dbUrl);
    o->plugin = std::make_shared<FirebaseDbPlugin>();
    // The casts give both branches one type; the two shared_ptr types don't convert to each other.
    std::shared_ptr<IDatabase> data = engine::currentDevice().isSimulator
                                          ? std::shared_ptr<IDatabase>(o->rest)
                                          : std::shared_ptr<IDatabase>(o->plugin);
    o->firebase = std::make_shared<FirebaseServer>(data, o->plugin);
    o->composite = std::make_shared<CompositeServer>(o->parse, o->firebase);
    return *o;
}

// The facade's listener, made each time from the objects of that moment.
class FacadeInboxListener : public InboxListener {
  public:
    void startInvitesListener(const std::string& userId) override {
        // Kept because the stop call brings no id, while compositeServer needs one. Stopping
        // twice, or before a start, does nothing.
        m_userId = userId;
        compositeServer().startInvitesListener(userId);
    }
    void stopInvitesListener() override {
        if (!m_userId) return;
        compositeServer().stopInvitesListener(*m_userId);
        m_userId.reset();
    }

  private:
    std::optional<std::string> m_userId;
};

} // namespace

std::shared_ptr<InboxListener> facadeInboxListener() {
    return std::make_shared<FacadeInboxListener>();
}

FirebaseDbRest& firebaseDatabaseRest() {
    return *objects().rest;
}
FirebaseDbPlugin& firebaseDatabasePlugin() {
    return *objects().plugin;
}
ParseServer& parseServer() {
    return *objects().parse;
}
FirebaseServer& firebaseServer() {
    return *objects().firebase;
}
CompositeServer& compositeServer() {
    return *objects().composite;
}

const nlohmann::json& DELETE() {
    static const nlohmann::json marker = {{"__op", "Delete"}};
    return marker;
}

bool IS_DELETE(const nlohmann::json& v) {
    return v.is_object() && v.contains("__op") && v["__op"] == "Delete";
}

void resetForNewRun() {
    // An empty slot means objects() has not run since the last reset, so there is no listener of
    // ours to stop. References taken from the accessors before a reset may dangle after it; fetch
    // them again.
    if (slot()) platform::rtdb::stopListening();
    slot().reset();
}

} // namespace vendrix::DBs
