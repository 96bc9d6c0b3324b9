/*
 * Builds a row of game icons that scrolls behind a window of three places, with the middle game
 * enlarged and its name below. create() assembles the parts and sets the first position directly;
 * after that, swipes, taps on side games and arrows all go through showNext or showPrev into
 * Strip::move. move() changes the current index, animates scale and scroll, and reports the game
 * through onChange, which makes the slider show the new name. Game indexes count from 1, and
 * current is 0 when there are no games. The callbacks hold weak pointers, since the slider owns
 * the strip and the strip its items.
 */
#include "screens/AppsSlider.h"

#include <algorithm>

#include "core/comm/Browser.h"
#include "core/app_consts.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "engine/transition.h"
#include "ui/kit_text.h"

namespace vendrix::AppsSlider {

using namespace engine;

namespace {
constexpr double kNameSize = 45;
constexpr double kTitleGap = 120;
constexpr double kGap = 10;
constexpr double kSideScale = 0.75;
constexpr double kSlideUnits = 5;

// Where the content stands so that game index is in the middle place.
double scrollX(const Strip& s, int index) {
    // One place is iconSize + kGap wide. With icons of 200, index 1 gives 210, index 2 gives 0 and
    // index 3 gives -210.
    return static_cast<double>(index - 2) * (-s.iconSize - kGap);
}

GroupPtr buildItem(Strip& strip, const AdBanner::GameRowPtr& game, int i) {
    const double s = strip.iconSize;
    auto item = Group::create(strip.content.get());
    item->name = "appSliderItem" + std::to_string(i);
    // i counts from 1: with icons of 200 the items stand at 100, 310, 520 and so on. The window is
    // then 620 wide and the content starts at -310, which puts item 2 at the centre.
    item->x = s / 2 + (i - 1) * (s + kGap);
    item->y = s / 2 + 20;
    game->getIcon(item.get(), s);
    // The tag and the frame are optional decoration: if a picture does not load, the item goes
    // without it.
    if (auto tag = ImageRect::create("res/ui/tag.png", 0.46 * s, 0.46 * s, item.get())) {
        tag->x = 0.25 * s;
        tag->y = -0.3 * s;
    }
    // Scales the 196 x 201 frame so that it is 1.1 icons high: for an icon of 200 it is 220 high
    // and about 214.5 wide.
    const double f = 1.1 * s / 201;
    if (auto frame = ImageRect::create("res2/home/gameIconFrame.png", 196 * f, 201 * f, item.get()))
        frame->name = "appSliderFrame";
    item->xScale = item->yScale = kSideScale;
    return item;
}

// A swipe of more than 5 units steps once per touch; a touch that ends without one opens the
// middle game, or steps towards the game it ended on.
void listenTouches(Strip& strip, const GroupPtr& item, int index) {
    std::weak_ptr<Strip> weak = std::static_pointer_cast<Strip>(strip.shared_from_this());
    std::weak_ptr<Group> weakItem = item;
    // Shared, so the flag survives between calls and stays one flag even if the listener is
    // copied. Each item has its own.
    auto slideAllowed = std::make_shared<bool>(false);
    item->addEventListener("touch", [weak, weakItem, index, slideAllowed](Event& e) {
        auto s = weak.lock();
        auto it = weakItem.lock();
        if (!s || !it) return true;
        if (e.phase == "began") {
            *slideAllowed = true;
            // Ties this touch to the item, so its later phases arrive here even when the finger
            // slides off the icon.
            Runtime::get().setFocus(it, e.id);
        } else if (e.phase == "moved") {
            // Measured from where the touch began. A start at 300 and a move to 306 gives 6, which
            // is over the limit and shows the previous game; clearing the flag stops further moves
            // from stepping again.
            const double dx = e.x - e.xStart;
            if (*slideAllowed && dx > kSlideUnits) {
                *slideAllowed = false;
                s->showPrev();
            } else if (*slideAllowed && dx < -kSlideUnits) {
                *slideAllowed = false;
                s->showNext();
            }
        } else {
            // This branch takes every other phase, a cancelled touch included: the focus is
            // released in each case, but only "ended" may open or step.
            Runtime::get().setFocus(nullptr, e.id);
            if (e.phase == "ended" && *slideAllowed) {
                if (index == s->current) {
                    if (auto game = s->getCurrGame())
                        if (auto link = game->getLink()) Browser::openURL(*link);
                } else if (index < s->current) {
                    s->showPrev();
                } else {
                    s->showNext();
                }
            }
            *slideAllowed = false;
        }
        return true;
    });
}

DisplayObjectPtr buildArrow(Slider& slider, bool right) {
    auto arrow = Image::create("res2/home/bttn_arrow_otherGames.png",
                               (right ? 1 : -1) * (slider.windowWidth / 2 + 50), 0, &slider);
    // Without its picture the arrow gets no touch area either, and the slider's arrow field stays
    // null.
    if (!arrow) return nullptr;
    arrow->name = right ? "appSliderNext" : "appSliderPrev";
    if (!right) {
        // The same picture flipped upside down and turned half round: it points the other way.
        arrow->yScale = -1;
        arrow->rotation = 180;
    }
    std::weak_ptr<Slider> weak = std::static_pointer_cast<Slider>(slider.shared_from_this());
    // The area is three arrows wide and as high as an icon: an arrow 50 high beside icons of 200
    // gets a factor of 4.
    comm_utils::addTouchArea({.object = arrow,
                              .widthMult = 3,
                              .heightMult = slider.iconSize / arrow->height(),
                              .touchEffect = true,
                              .easyTap = true,
                              .onTap =
                                  [weak, right](const DisplayObjectPtr&) {
                                      if (auto s = weak.lock()) {
                                          if (right)
                                              s->scrollView->showNext();
                                          else
                                              s->scrollView->showPrev();
                                      }
                                      return true;
                                  }})
        ->name = right ? "appSliderNextArea" : "appSliderPrevArea";
    return arrow;
}

} // namespace

// ---- the strip ----

AdBanner::GameRowPtr Strip::getCurrGame() const {
    // Gives null for current = 0, the state of a strip without games.
    if (current < 1 || current > static_cast<int>(games.size())) return nullptr;
    return games[static_cast<size_t>(current - 1)];
}

void Strip::move(int index, std::function<void(const AdBanner::GameRowPtr&)> change) {
    // An index outside the row is ignored completely: no animation, no change of current and no
    // callback.
    if (index < 1 || index > static_cast<int>(items.size())) return;
    if (current >= 1) {
        auto& old = items[static_cast<size_t>(current - 1)];
        transition::to(old, {.props = {{"xScale", kSideScale}, {"yScale", kSideScale}},
                             .time = 400,
                             .easing = "outBack"});
    }
    // Set before the callback at the end, because getCurrGame() reads it.
    current = index;
    auto& now = items[static_cast<size_t>(index - 1)];
    transition::to(now, {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 300, .easing = "inBack"});
    // The target is worked out from the fixed base and not from the content's present x, which may
    // be halfway through an earlier scroll when steps follow quickly.
    const double base = content->getProperty("baseX").value_or(0);
    // Two scrolls running at once would both write x, so the older one is stopped first.
    transition::cancel(content);
    transition::to(content, {.props = {{"x", base + scrollX(*this, index)}}, .time = 400});
    if (change) change(getCurrGame());
}

void Strip::showNext() {
    // The row does not wrap round: at the last game this does nothing, as showPrev does at the
    // first.
    if (current + 1 <= static_cast<int>(items.size())) move(current + 1, onChange);
}

void Strip::showPrev() {
    if (current > 1) move(current - 1, onChange);
}

// ---- the slider ----

void Slider::showName(const AdBanner::GameRowPtr& game) {
    currGameText->setText(game ? game->getName() : "");
    // An older growth still running would overwrite the small start values set next, so it is
    // cancelled first.
    transition::cancel(currGameText);
    currGameText->xScale = currGameText->yScale = 0.1;
    currGameText->alpha = 0;
    transition::to(currGameText, {.props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}},
                                  .time = 400,
                                  .easing = comm_utils::inOutCubicOvershoot});
}

SliderPtr create(const Options& options) {
    // Unless skipShuffle is set, this reorders the shared list, so the order seen by later users
    // of the list changes too.
    return create(options, AdBanner::getGameList(options.skipShuffle));
}

// Shows the given rows in the given order. Without a parent the slider is left for the caller to
// insert.
SliderPtr create(const Options& options, std::vector<AdBanner::GameRowPtr> games) {
    const double W = Display::get().contentWidth();
    auto slider = std::make_shared<Slider>();
    slider->name = "appSlider";
    if (options.parent) options.parent->insert(slider);
    slider->games = std::move(games);
    // The tall test comes first. With W = 1000 the icon is 200 on a tall screen, about 167 on a
    // wide one and about 182 otherwise.
    const double s = comm_device::isTall() ? W / 5 : comm_device::isWide() ? W / 6 : W / 5.5;
    slider->iconSize = s;
    slider->windowWidth = 3 * s + 2 * kGap;
    slider->windowHeight = s + 30;

    // The window of three places; its content scrolls.
    auto strip = std::make_shared<Strip>();
    strip->name = "appSliderStrip";
    slider->insert(strip);
    strip->iconSize = s;
    strip->games = slider->games;
    auto window = Container::create(slider->windowWidth, slider->windowHeight, strip.get());
    window->name = "appSliderWindow";
    strip->content = Group::create(window.get());
    strip->content->name = "appSliderContent";
    const double baseX = -slider->windowWidth / 2;
    // Stored for move(), which needs the unscrolled position each time.
    strip->content->setProperty("baseX", baseX);
    strip->content->y = -slider->windowHeight / 2;
    for (size_t i = 0; i < strip->games.size(); ++i) {
        auto item = buildItem(*strip, strip->games[i], static_cast<int>(i + 1));
        listenTouches(*strip, item, static_cast<int>(i + 1));
        strip->items.push_back(item);
    }
    slider->scrollView = strip;

    TextOptions t;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = kNameSize;
    t.align = TextAlign::Center;
    slider->currGameText = Text::create(t, slider.get());
    slider->currGameText->name = "appSliderName";

    const int n = static_cast<int>(strip->items.size());
    // Starts in the second place so that both sides are filled; one game gives 1 and none gives 0.
    // A single game is still centred, because scrollX(1) shifts the content right by one place.
    strip->current = std::min(2, n);
    if (n > 0) {
        strip->items[static_cast<size_t>(strip->current - 1)]->xScale = 1;
        strip->items[static_cast<size_t>(strip->current - 1)]->yScale = 1;
        strip->content->x = baseX + scrollX(*strip, strip->current);
        // The name is set before its height is used below for the position; showName sets it again
        // later and animates it.
        slider->currGameText->setText(strip->getCurrGame()->getName());
    }
    // Under the strip's centre by half an item (100 without items) and half the name.
    const double half = n > 0 ? 1.1 * s / 2 : 100;
    // With icons of 200 and a name 50 high this is 110 + 25 - 6 = 129.
    slider->currGameText->y = half + slider->currGameText->height() / 2 - 6;
    std::weak_ptr<Slider> weak = slider;
    strip->onChange = [weak](const AdBanner::GameRowPtr& game) {
        if (auto sl = weak.lock()) sl->showName(game);
    };
    if (n > 0) slider->showName(strip->getCurrGame());

    if (!options.hideTitle) {
        TextOptions tt;
        tt.text = "العاب كلفارو";
        tt.font = kit_text::fontOf(app_consts::tileFont);
        tt.fontSize = 50;
        tt.align = TextAlign::Center;
        slider->title = Text::create(tt, slider.get());
        slider->title->name = "appSliderTitle";
        slider->title->y = -slider->windowHeight / 2 - kTitleGap;
    }
    slider->rightArrow = buildArrow(*slider, true);
    slider->leftArrow = buildArrow(*slider, false);
    // Nothing to show without games.
    if (n == 0) slider->isVisible = false;
    return slider;
}

void Slider::setBottom(double bottom) {
    // Puts the lower edge of the name at bottom. With the name at 129 and 50 high that edge is 154
    // below the slider's origin, so bottom = 1000 gives y = 846.
    y = bottom - (currGameText->y + currGameText->height() / 2);
}

double Slider::getTop() const {
    // The title is null when hideTitle was set; the upper edge of the window counts then. The
    // result follows y, so it is to be read after the slider has been placed.
    if (title) return y + title->y - title->height() / 2;
    return y - windowHeight / 2;
}

} // namespace vendrix::AppsSlider
