/*
 * Registers a scene that, once shown, builds a background, an optional resources header and the
 * prize popup from the scene's params. A granted prize comes back through the popup's callback and
 * updates the header, which lives until the scene is hidden.
 */
#include "app/prize_host.h"

#include "engine/composer.h"
#include "engine/display.h"
#include "engine/shapes.h"
#include "rewards/ResourcesHeader.h"
#include "rewards/popup_prize.h"

namespace vendrix::app {

namespace {

using namespace engine;

class PrizeHost : public Scene {
  public:
    void show(SceneEvent& e) override {
        // The scene is built only in the "did" phase; building in the other phase as well would
        // open a second popup.
        if (e.phase != "did") return;
        // Params that are not an object, such as null, are replaced by an empty object, so the
        // defaults below apply instead of value() throwing.
        const auto& p = e.params.is_object() ? e.params : nlohmann::json::object();
        auto& d = Display::get();
        auto bg = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                               d.actualContentHeight(), view().get());
        bg->setFillColor(0.16f, 0.32f, 0.5f);
        auto prize = std::make_shared<Prize>(
            Prize::Options{.type = p.value("kind", 4), .count = p.value("count", 20LL)});
        if (p.value("header", true)) {
            header = ResourcesHeader::create({.parent = view().get()});
            header->x = d.contentCenterX();
            header->y = d.safeAreaTop + 110;
        }
        PrizePopupOptions o;
        o.prize = prize;
        o.height = p.value("height", prize->type == Prize::None ? 500.0 : 720.0);
        if (header) o.prizeTarget = header->getPrizeTarget(*prize);
        o.animPrize = p.value("animPrize", false);
        o.share2Double = p.value("share2Double", false);
        if (p.contains("subTitle") && p["subTitle"].is_string()) o.subTitle = p["subTitle"];
        // The callback holds the header weakly, so a popup that outlives the header does not keep
        // it alive. Without a header the lock fails and the grant changes nothing on screen.
        std::weak_ptr<ResourcesHeader> h = header;
        o.onGranted = [h](const coinsManager::CoinsChange& change) {
            if (auto hh = h.lock()) hh->update(change);
        };
        popup = popup_prize::create(std::move(o));
        comm_utils::showPopup(popup);
    }
    void hide(SceneEvent& e) override {
        if (e.phase != "did") return;
        if (header) header->destroy();
        header.reset();
    }

    ResourcesHeaderPtr header;
    std::shared_ptr<popup_prize> popup;
};

} // namespace

void registerPrizeHost() {
    Composer::get().registerScene("prize_host", [] { return std::make_shared<PrizeHost>(); });
}

} // namespace vendrix::app
