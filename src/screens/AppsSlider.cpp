#include "screens/AppsSlider.h"

#include "core/app_consts.h"
#include "core/comm/comm_device.h"
#include "engine/display.h"
#include "ui/kit_text.h"

namespace vendrix::AppsSlider {

using namespace engine;

namespace {
constexpr double kNameSize = 45;
constexpr double kTitleGap = 120;
} // namespace

SliderPtr create(const Options& options) {
    const double W = Display::get().contentWidth();
    auto s = std::make_shared<Slider>();
    s->name = "appSlider";
    if (options.parent) options.parent->insert(s);
    s->iconSize = comm_device::isTall() ? W / 5 : comm_device::isWide() ? W / 6 : W / 5.5;
    s->windowHeight = s->iconSize + 30;
    // The window: three places of s with gaps of 10, the current game in the middle one.
    s->scrollView = Container::create(3 * s->iconSize + 20, s->windowHeight, s.get());
    s->scrollView->name = "appSliderStrip";
    TextOptions t;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = kNameSize;
    t.align = TextAlign::Center;
    s->currGameText = Text::create(t, s.get());
    s->currGameText->name = "appSliderName";
    // Under an empty strip the name stands 100 units below the strip's centre.
    const double half = s->games.empty() ? 100 : s->iconSize / 2;
    s->currGameText->y = half + kNameSize / 2 - 6;
    if (!options.hideTitle) {
        TextOptions tt;
        tt.text = "العاب كلفارو";
        tt.font = kit_text::fontOf(app_consts::tileFont);
        tt.fontSize = 50;
        tt.align = TextAlign::Center;
        s->title = Text::create(tt, s.get());
        s->title->y = -s->windowHeight / 2 - kTitleGap;
    }
    return s;
}

void Slider::setBottom(double bottom) {
    y = bottom - (currGameText->y + kNameSize / 2);
}

double Slider::getTop() const {
    if (title) return y + title->y - 25;
    return y - windowHeight / 2;
}

} // namespace vendrix::AppsSlider
