/*
 * Decides when a found answer earns praise and draws the praise word. The level's play feeds one
 * shared State: newlevel clears it, wrongAnswer and swipedQuestion add misses and break runs, and
 * correctAnswer weighs runs, misses, limits and the cool-down to return a mode or nothing. That
 * mode then goes to the show functions in PraiseOptions, which choose a word and colours, build a
 * layered group and let its last transition remove it. newlevel has to run before the level's
 * first answer, because the cool-down and the list of answers open to normal praise start there.
 */
#include "board/BravoText.h"

#include <algorithm>
#include <cmath>

#include "cards/TileColors.h"
#include "core/app_configuration.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/emitter.h"
#include "engine/resources.h"
#include "engine/text.h"
#include "engine/transition.h"

namespace vendrix::BravoText {

namespace cfg = app_configuration;
using engine::TransitionParams;

namespace {

// ---- the words ----
// Normal words praise the answer; streak words hail the player with titles; struggle words
// welcome an answer found at last. List 1 is formal Arabic, list 2 colloquial.
const std::vector<std::string> kNormal1 = {"أحسنت!",    "رائع!",     "ممتاز!",       "أبدعت!",
                                           "أصبت!",     "عمل رائع!", "إجابة موفقة!", "تألقت!",
                                           "جميل جدا!", "لله درك!",  "نعم الجواب!"};
const std::vector<std::string> kNormal2 = {"برافو!", "يا سلام!", "حلو كتير!", "عاش!", "تمام!",
                                           "كفو!",   "زي الفل!", "يا عيني!",  "شاطر!"};
const std::vector<std::string> kStreak1 = {"يا عبقري!", "أيها البطل!", "يا سيد الحروف!",
                                           "عبقرية فذة!", "يا أستاذ الكلمات!"};
const std::vector<std::string> kStreak2 = {"يا وحش!",  "يا معلم!", "يا كبير!",
                                           "يا فنان!", "يا زعيم!", "يا أسطورة!",
                                           "يا ملك!",  "يا نجم!",  "يا بطل!"};
const std::vector<std::string> kStruggle1 = {"وأخيرا!", "وجدتها أخيرا!", "صبرت فظفرت!"};
const std::vector<std::string> kStruggle2 = {"أخيرا!",    "الحمد لله!", "طلعت روحي!",
                                             "هيك بدنا!", "ولا يهمك!",  "فرجت أخيرا!"};

// ---- the limits, read once per run ----
struct Limits {
    // These values stand wherever the configuration gives no usable number.
    int totalStruggle = 10, perQuestionStruggle = 4, randomLimit = 2, struggleLimit = 2,
        totalLimit = 4;
    double coolTime = 10, streakTime = 10;
};

// The range check comes before the cast because converting a NaN or a double too large for int is
// undefined. A fraction is cut off, so 3.9 gives 3.
int intOf(cfg::Key key, int fallback) {
    auto v = cfg::getNumber(key);
    return v && std::isfinite(*v) && std::abs(*v) < 1e9 ? static_cast<int>(*v) : fallback;
}

std::optional<Limits>& limitsSlot() {
    static std::optional<Limits> l;
    return l;
}

// The first call reads the configuration and later calls return the stored copy, so a changed
// setting has no effect until resetForNewRun empties the slot.
const Limits& limits() {
    auto& slot = limitsSlot();
    if (!slot) {
        Limits l;
        l.totalStruggle = intOf(cfg::totalStruggle, l.totalStruggle);
        l.perQuestionStruggle = intOf(cfg::perQuesitonStruggle, l.perQuestionStruggle);
        l.randomLimit = intOf(cfg::bravoRandomLimit, l.randomLimit);
        l.struggleLimit = intOf(cfg::bravoStruggleLimit, l.struggleLimit);
        l.totalLimit = intOf(cfg::bravoTotalLimit, l.totalLimit);
        l.coolTime = cfg::getNumber(cfg::bravoCoolTime).value_or(l.coolTime);
        l.streakTime = cfg::getNumber(cfg::bravoStreakTime).value_or(l.streakTime);
        slot = l;
    }
    return *slot;
}

State& mutableState() {
    static State s;
    return s;
}

int& styleCounter() {
    static int n = 0;
    return n;
}

long long nowSeconds() {
    return static_cast<long long>(std::floor(engine::Clock::get().deviceUnixSeconds()));
}

int percent(cfg::Key key, int fallback) {
    return intOf(key, fallback);
}

// Clears the level-wide count but only this answer's own count; misses on the other answers stay
// and can still lead to struggle praise for them.
void clearMisses(State& s, const std::string& answer) {
    s.totalMisses = 0;
    s.missesPerAnswer[answer] = 0;
}

// A miss ends both kinds of streak, the unbroken run and the timed window. The map's operator[]
// adds an answer it doesn't hold yet, starting from 0.
void missed(const std::string& answer) {
    State& s = mutableState();
    s.inARow = 0;
    s.window.clear();
    s.totalMisses += 1;
    s.missesPerAnswer[answer] += 1;
}

} // namespace

std::string_view modeName(Mode m) {
    switch (m) {
    case Mode::Normal:
        return "normal";
    case Mode::Streak:
        return "streak";
    case Mode::Struggle:
        return "struggle";
    }
    return "normal";
}

std::optional<Mode> modeFromName(std::string_view n) {
    if (n == "normal") return Mode::Normal;
    if (n == "streak") return Mode::Streak;
    if (n == "struggle") return Mode::Struggle;
    return std::nullopt;
}

const State& state() {
    return mutableState();
}

// Emptying the limits slot makes the next newlevel or correctAnswer read the configuration again.
void resetForNewRun() {
    limitsSlot().reset();
    styleCounter() = 0;
    mutableState() = State{};
}

void newlevel(int levelNumber, const std::vector<std::string>& answers) {
    const Limits& L = limits();
    State& s = mutableState();
    s = State{};
    for (auto& a : answers)
        s.missesPerAnswer[a] = 0;
    // The cool-down counts from the start of the level, so a normal praise can't come in its first
    // seconds.
    s.lastPraiseSeconds = nowSeconds();
    // With eligible left empty no answer can get normal praise here; streak and struggle praise
    // remain possible. The return also keeps rest.front() below from reading an empty list.
    if (levelNumber == 1 || answers.empty()) return;
    // The longest answer (in bytes) may always be praised, and a few others drawn at random.
    std::vector<std::string> rest = answers;
    // The sort is stable, so among answers of equal length the one listed first becomes the
    // longest.
    std::stable_sort(rest.begin(), rest.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    std::string longest = rest.front();
    rest.erase(rest.begin());
    // With five answers and a limit of 2, rest holds 4 and k is min(1, 3) = 1: one random answer
    // joins the longest. With a single answer k is -1 and the loop doesn't run; the cast before
    // the subtraction keeps the size from wrapping around.
    int k = std::min(L.randomLimit - 1, static_cast<int>(rest.size()) - 1);
    for (int i = 0; i < k; ++i) {
        auto pick = static_cast<size_t>(
            engine::Clock::get().randomInt(0, static_cast<long long>(rest.size()) - 1));
        s.eligible.push_back(rest[pick]);
        // Erasing the pick keeps the same entry from being drawn twice.
        rest.erase(rest.begin() + static_cast<long>(pick));
    }
    s.eligible.push_back(longest);
}

// The checks run in order of precedence: timed streak, total limit, four in a row, struggle,
// normal. A later check applies only while no mode is set, and the misses are cleared on both ways
// out.
std::optional<Mode> correctAnswer(const std::string& answer) {
    const Limits& L = limits();
    State& s = mutableState();
    std::optional<Mode> mode;
    s.inARow += 1;
    s.window.registerAt(nowSeconds());
    // This check stands before the total limit, so a quick streak is praised even when the limit
    // is used up. Clearing the run and the window makes the next streak start from nothing.
    if (s.window.streakInTime(L.streakTime)) {
        mode = Mode::Streak;
        s.inARow = 0;
        s.window.clear();
    }
    // The misses are cleared here too, since the answer has been found even though no praise
    // follows.
    if (!mode && s.totalCount >= L.totalLimit) {
        clearMisses(s, answer);
        return std::nullopt;
    }
    if (s.inARow == 4) {
        mode = Mode::Streak;
        s.inARow = 0;
    }
    // With the default limits, four misses on this answer are enough, or ten over several answers
    // since the last found one. At most struggleLimit praises of this kind come in a level.
    if (!mode && s.struggleCount < L.struggleLimit &&
        (s.totalMisses >= L.totalStruggle || s.missesPerAnswer[answer] >= L.perQuestionStruggle)) {
        mode = Mode::Struggle;
        s.struggleCount += 1;
    }
    // The comparison is strict and in whole seconds: with a coolTime of 10, an answer 10 seconds
    // after the last praise gets nothing and one after 11 can be praised.
    if (!mode &&
        s.normalCount<L.randomLimit&& static_cast<double>(nowSeconds() - s.lastPraiseSeconds)> L
            .coolTime &&
        std::find(s.eligible.begin(), s.eligible.end(), answer) != s.eligible.end()) {
        mode = Mode::Normal;
        s.normalCount += 1;
    }
    // This must follow the struggle check, which reads the counts it clears.
    clearMisses(s, answer);
    // Praise of every mode uses up the total and restarts the cool-down, so a streak also delays
    // the next normal praise.
    if (mode) {
        s.totalCount += 1;
        s.lastPraiseSeconds = nowSeconds();
    }
    return mode;
}

void swipedQuestion(const std::string& answer) {
    missed(answer);
}

std::optional<std::pair<int, int>> wrongAnswer(const std::optional<std::string>& answer) {
    if (!answer) return std::nullopt;
    missed(*answer);
    const State& s = state();
    // at() finds the answer because missed() has just counted it in the map.
    return std::make_pair(s.totalMisses, s.missesPerAnswer.at(*answer));
}

// Every list number other than 1 gives the second list.
const std::vector<std::string>& wordList(Mode mode, int list) {
    switch (mode) {
    case Mode::Streak:
        return list == 1 ? kStreak1 : kStreak2;
    case Mode::Struggle:
        return list == 1 ? kStruggle1 : kStruggle2;
    case Mode::Normal:
        break;
    }
    return list == 1 ? kNormal1 : kNormal2;
}

std::pair<std::string, std::string> modeColors(Mode mode) {
    switch (mode) {
    case Mode::Streak:
        return {"#9933cc", "#660099"};
    case Mode::Struggle:
        return {"#DC143C", "#800000"};
    case Mode::Normal:
        break;
    }
    return {"#ffcc00", "#cc5500"};
}

// A skipped streak or struggle praise changes only the source of the word; showPraise takes the
// colours from the original mode.
std::string pickWord(Mode mode) {
    auto& clock = engine::Clock::get();
    Mode from = mode;
    if (mode == Mode::Streak && clock.randomInt(1, 100) < percent(cfg::SkipStreakPraiseProb, 0))
        from = Mode::Normal;
    if (mode == Mode::Struggle && clock.randomInt(1, 100) < percent(cfg::SkipStrugglePraiseProb, 0))
        from = Mode::Normal;
    // The draw runs from 1 to 100, so with the default of 90 the draws 1 to 90 take the formal
    // list and 91 to 100 the colloquial one.
    int list = clock.randomInt(1, 100) <= percent(cfg::bravoFormalProb, 90) ? 1 : 2;
    const auto& words = wordList(from, list);
    return words[static_cast<size_t>(clock.randomInt(0, static_cast<long long>(words.size()) - 1))];
}

// ---- the praise word on screen ----

namespace {

using engine::Color;
using engine::Group;
using engine::Text;

std::string praiseFont() {
    return engine::fontForRole("systemBold").value_or("");
}

std::shared_ptr<Text> wordText(Group* parent, const std::string& word, Color colour) {
    engine::TextOptions o;
    o.text = word;
    o.font = praiseFont();
    o.fontSize = 120;
    o.align = engine::TextAlign::Center;
    auto t = Text::create(o, parent);
    t->setFillColor(colour);
    return t;
}

// The layered word: a soft shadow, the second face a few units lower, and the face on top.
struct Layered {
    std::shared_ptr<Group> group;
    std::shared_ptr<Text> face;
};

// Children are drawn in the order they are added, so shadow, second face and face must be created
// in this order. The offset dy is ceil(7.2) = 8 units. The face is returned as well because style
// 2 recolours it later.
Layered layeredWord(Group* parent, const std::string& word, Color c1, Color c2) {
    Layered l;
    l.group = Group::create(parent);
    const double dy = std::ceil(6 * 120 / 100.0);
    auto shadow = wordText(l.group.get(), word, {0, 0, 0, 0.45f});
    shadow->y = dy;
    shadow->effect.set("blurGaussian");
    shadow->effect.set("horizontalBlurSize", 9);
    shadow->effect.set("verticalBlurSize", 9);
    shadow->effect.set("horizontalSigma", 128);
    shadow->effect.set("verticalSigma", 128);
    auto second = wordText(l.group.get(), word, c2);
    second->y = dy;
    l.face = wordText(l.group.get(), word, c1);
    return l;
}

struct Style {
    double blackDy, blackScale;
    double shineFrom, shineTo, shineTime, shineDelay;
    double particleStart;
};

// Lays a white copy of the word over the coloured one and shows it only through a gradient mask
// that moves across. The copy removes itself at the end of the move.
void addShine(Group& g, const std::string& word, const Style& st) {
    auto shine = Group::create(&g);
    wordText(shine.get(), word, {1, 1, 1, 1});
    auto mask = engine::Mask::load("mask_gradient.png");
    // Without the mask the whole white copy would cover the coloured word, so it is taken out
    // again.
    if (!mask) {
        shine->removeSelf();
        return;
    }
    shine->setMask(mask);
    const double w = shine->width(), band = 0.4 * 256;
    shine->setProperty("maskScaleX", 0.4);
    shine->setProperty("maskScaleY", 1);
    // The mask starts past one edge of the word and ends past the other. For a word 400 wide in
    // style 1, band is 102.4 and maskX runs from 200 + 81.92 = 281.92 to -(200 + 87.04) = -287.04.
    shine->setProperty("maskX", 0.5 * w + st.shineFrom * band);
    std::weak_ptr<Group> weak = shine;
    engine::transition::to(shine, {.props = {{"maskX", -(0.5 * w + st.shineTo * band)}},
                                   .time = st.shineTime,
                                   .delay = st.shineDelay,
                                   .onComplete = [weak] {
                                       if (auto s = weak.lock()) s->removeSelf();
                                   }});
}

// Tints the particles with the mode's second colour. The emitter goes to the back of the group so
// that the word stays readable, and if it can't be created the praise appears without it.
void addFireworks(Group& g, Color c2, double startSize) {
    nlohmann::json overrides = {{"startColorRed", c2.r},
                                {"startColorGreen", c2.g},
                                {"startColorBlue", c2.b},
                                {"finishColorRed", c2.r},
                                {"finishColorGreen", c2.g},
                                {"finishColorBlue", c2.b},
                                {"startColorAlpha", 1},
                                {"finishColorAlpha", 0.8},
                                {"startParticleSize", startSize},
                                {"finishParticleSize", 40},
                                {"textureFileName", "fireworks.png"}};
    if (auto e =
            engine::Emitter::fromFile("greatEmit.json", engine::BaseDir::Resource, overrides, &g))
        e->toBack();
}

// Builds the whole praise as one group, so that scaling, fading and removing the group affects all
// its layers together. Returns null without a parent.
std::shared_ptr<Group> showPraise(const PraiseOptions& o, const Style& st, bool second) {
    if (!o.parent) return nullptr;
    auto [h1, h2] = modeColors(o.mode);
    Color c1 = TileColors::hexColor(h1), c2 = TileColors::hexColor(h2);
    std::string word = o.text ? *o.text : pickWord(o.mode);
    auto g = Group::create(o.parent);
    g->name = "praise";
    const auto& area = engine::Display::get().area();
    g->x = o.x.value_or(area.width / 2);
    g->y = o.y.value_or(area.height / 2);
    // The group starts invisible and at a tenth of its size; the first transition below makes it
    // pop up.
    g->alpha = 0;
    g->xScale = g->yScale = 0.1;

    auto black = wordText(g.get(), word, {0, 0, 0, 0.12f});
    black->y = st.blackDy;
    black->xScale = black->yScale = st.blackScale;
    Layered layered = layeredWord(g.get(), word, c1, c2);
    addShine(*g, word, st);
    addFireworks(*g, c2, st.particleStart);

    // The callback holds the group weakly, so it doesn't keep it alive and does nothing if the
    // group is already gone.
    std::weak_ptr<Group> weak = g;
    auto finish = [weak] {
        if (auto p = weak.lock()) p->removeSelf();
    };
    using engine::transition::to;
    // The three steps follow each other without a gap: growing until 400 ms, slower growth until
    // 400 + 900 = 1300, then the fade, which ends at 1800 and removes the group.
    if (!second) {
        to(g, {.props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 0.9}},
               .time = 400,
               .easing = "inOutSine"});
        to(g, {.props = {{"xScale", 1.2}, {"yScale", 1.2}}, .time = 900, .delay = 400});
        to(g, {.props = {{"xScale", 1.3}, {"yScale", 1.3}, {"alpha", 0}},
               .time = 500,
               .delay = 1300,
               .easing = "inOutSine",
               .onComplete = finish});
    } else {
        std::weak_ptr<Text> face = layered.face;
        to(g, {.props = {{"xScale", 1.2}, {"yScale", 1.2}, {"alpha", 1}},
               .time = 400,
               .easing = "inOutSine",
               .onComplete = [face, c1] {
                   // The proxy carries a plain number k from 1 to 0.8, and each update multiplies
                   // the face colour by it, so a red part of 1.0 ends at 0.8. The face is locked
                   // anew each time because it may be gone before the tween ends.
                   auto proxy = engine::TweenProxy::create(
                       {{"k", 1}}, [face, c1](const engine::TweenProxy& p) {
                           auto f = face.lock();
                           if (!f) return;
                           auto k = static_cast<float>(p.get("k"));
                           f->setFillColor(c1.r * k, c1.g * k, c1.b * k, c1.a);
                       });
                   engine::transition::to(proxy, {.props = {{"k", 0.8}},
                                                  .time = 400,
                                                  .easing = "inOutQuad",
                                                  .owner = engine::Owner(face.lock())});
               }});
        // This fade is timed from the start, not from the end of the growth, so style 2 also ends
        // at 1800 ms.
        to(g, {.props = {{"alpha", 0}},
               .time = 500,
               .delay = 1300,
               .easing = "inSine",
               .onComplete = finish});
    }
    return g;
}

} // namespace

std::shared_ptr<engine::Group> showGreatText1(const PraiseOptions& o) {
    // The braces fill Style by position, so a change to its field order must be made here and in
    // showGreatText2 too.
    return showPraise(o, {15, 1.1, 0.8, 0.85, 800, 350, 120}, false);
}

std::shared_ptr<engine::Group> showGreatText2(const PraiseOptions& o) {
    return showPraise(o, {16, 1, 0.8, 0.8, 900, 400, 60}, true);
}

std::shared_ptr<engine::Group> showRandomPraise(const PraiseOptions& o) {
    // The counter is read before it grows: 0 gives style 1, 1 gives style 2, and so on.
    bool first = styleCounter()++ % 2 == 0;
    return first ? showGreatText1(o) : showGreatText2(o);
}

} // namespace vendrix::BravoText
