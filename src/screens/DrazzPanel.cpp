#include "screens/DrazzPanel.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "platform/share_service.h"
#include "ui/Sounds.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::DrazzPanel {

using namespace engine;

namespace {
std::weak_ptr<Panel> g_current;
std::weak_ptr<comm_utils::PopupContainer> g_sharePopup;
std::function<void()> g_boardBack;
constexpr double kColumnWidth = 520;

GroupPtr makeItem(Panel& p, const std::string& label, double y, std::function<void()> onTap) {
    auto item = Group::create(p.column.get());
    item->y = y;
    auto plate = RoundedRect::create(kColumnWidth / 2, 0, kColumnWidth - 60, 110, 24, item.get());
    plate->setFillColor(colors::toRGB(colors::textBlue));
    TextOptions o;
    o.text = label;
    o.font = kit_text::fontOf(app_consts::bold);
    o.fontSize = 48;
    o.x = kColumnWidth / 2;
    Text::create(o, item.get());
    comm_utils::addTouchArea({.object = plate,
                              .touchEffect = true,
                              .easyTap = true,
                              .onTap = [onTap](const DisplayObjectPtr&) {
                                  if (onTap) onTap();
                                  return true;
                              }});
    p.items.push_back(item);
    return item;
}
} // namespace

PanelPtr createSlidingPanel(Group* sceneView, const DisplayObjectPtr& menuButton,
                            std::function<void()> onHide, const std::string& screenName) {
    const auto& d = Display::get();
    auto p = std::make_shared<Panel>();
    p->name = "sidePanel";
    p->screenName = screenName;
    p->menuButton = menuButton;
    p->onHide = std::move(onHide);
    if (sceneView) sceneView->insert(p);
    p->isVisible = false;

    auto backdrop = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                                 d.actualContentHeight(), p.get());
    backdrop->setFillColor(0, 0, 0, 1);
    backdrop->alpha = 0;
    backdrop->name = "sidePanelBackdrop";
    std::weak_ptr<Panel> weak = p;
    backdrop->addEventListener("touch", [weak](Event& e) {
        if (auto panel = weak.lock(); panel && e.phase == "began") panel->hide();
        return true;
    });
    p->backdrop = backdrop;

    p->column = Group::create(p.get());
    p->column->name = "sidePanelColumn";
    p->column->x = d.screenOriginX() - kColumnWidth;
    auto body = Rect::create(kColumnWidth / 2, d.contentCenterY(), kColumnWidth,
                             d.actualContentHeight(), p->column.get());
    body->setFillColor(colors::toRGB("#f4ecd8"));
    body->addEventListener("touch", [](Event&) { return true; });
    makeItem(*p, "مشاركة", 400, [] { openShareDialog(); });
    makeItem(*p, "رجوع", 560, [weak] {
        auto panel = weak.lock();
        if (!panel) return;
        panel->hide();
        if (panel->screenName == "board" && g_boardBack) {
            auto back = g_boardBack;
            back();
        }
    });
    g_current = p;
    return p;
}

void setBoardBack(std::function<void()> fn) {
    g_boardBack = std::move(fn);
}

PanelPtr current() {
    return g_current.lock();
}

void showSlidingPanel(std::function<void()> onShown) {
    auto p = current();
    if (!p || p->showing) return;
    const auto& d = Display::get();
    p->showing = true;
    p->isVisible = true;
    p->toFront();
    if (auto b = p->menuButton.lock())
        transition::to(
            b, {.props = {{"x", b->x + 40}, {"xScale", 0.75}, {"yScale", 0.75}}, .time = 200});
    transition::to(p->backdrop, {.props = {{"alpha", 0.3}}, .time = 600});
    transition::to(p->column,
                   {.props = {{"x", d.screenOriginX()}}, .time = 300, .easing = "outQuad"});
    Sounds::play(Sounds::panelMove);
    std::weak_ptr<Panel> weak = p;
    p->backId = Composer::get().pushPopupBack([weak] {
        if (auto panel = weak.lock()) panel->hide();
        return true;
    });
    for (size_t i = 0; i < p->items.size(); ++i) {
        const bool last = i + 1 == p->items.size();
        comm_utils::addShowupTransition(
            p->items[i], {.delay = 100.0 + 80.0 * static_cast<double>(i), .onComplete = {}});
        if (last && onShown)
            performWithDelay(100.0 + 80.0 * static_cast<double>(i), onShown, 1, Owner(p));
    }
}

void Panel::hide() {
    if (!showing) return;
    showing = false;
    const auto& d = Display::get();
    if (backId) Composer::get().removePopupBack(backId);
    backId = 0;
    if (auto b = menuButton.lock())
        transition::to(b, {.props = {{"x", b->x - 40}, {"xScale", 1}, {"yScale", 1}}, .time = 200});
    transition::to(backdrop, {.props = {{"alpha", 0}}, .time = 300});
    std::weak_ptr<Panel> weak = std::static_pointer_cast<Panel>(shared_from_this());
    transition::to(
        column,
        {.props = {{"x", d.screenOriginX() - kColumnWidth}}, .time = 300, .onComplete = [weak] {
             if (auto p = weak.lock(); p && !p->showing) p->isVisible = false;
         }});
    if (onHide) onHide();
}

void Panel::clear() {
    closeActivePopup();
    if (backId) Composer::get().removePopupBack(backId);
    backId = 0;
}

comm_utils::PopupContainerPtr hasActivePopup() {
    auto c = g_sharePopup.lock();
    return c && !c->closing && !c->gone() ? c : nullptr;
}

bool closeActivePopup() {
    auto c = hasActivePopup();
    g_sharePopup.reset();
    if (!c) return false;
    c->close();
    return true;
}

comm_utils::PopupContainerPtr openShareDialog() {
    auto content = comm_utils::PopupContent::create();
    content->closeable = true;
    auto bg = comm_utils::createPopupPaperBg(content.get(), 360);
    TextOptions o;
    o.text = "شارك اللعبة مع أصدقائك";
    o.font = kit_text::fontOf(app_consts::bold);
    o.fontSize = 52;
    o.y = -90;
    Text::create(o, content.get())->setFillColor(colors::toRGB(colors::textBlue));
    comm_utils::getShareIcons(content.get(), 70, 0, 0, [](Group*, const std::string& network) {
        platform::share_service::share(network, "فندريكس");
    });
    auto c = comm_utils::showPopup(content, {.closeOnTapOverlay = true});
    g_sharePopup = c;
    return c;
}

} // namespace vendrix::DrazzPanel
