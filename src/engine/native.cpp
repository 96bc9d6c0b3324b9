#include "engine/native.h"

#include <algorithm>
#include <cctype>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"

namespace vendrix::engine::native {

namespace {

constexpr double kPanelWidth = 840;
constexpr double kPadding = 48; // panel edge to text, and text to buttons
constexpr double kTextGap = 20; // title to message
constexpr double kButtonHeight = 130;
constexpr double kButtonGap = 20; // between buttons and below the last row
constexpr double kTitleSize = 50, kMessageSize = 40, kButtonSize = 42;
constexpr double kSmallestMessageSize = 24; // a long message shrinks down to this to fit

struct State {
    std::vector<std::weak_ptr<Alert>> alerts;
    std::vector<std::string> urls;
    UrlLauncher launcher;
    bool exitRequested = false;
    std::function<void()> exitHandler;
    bool statusBarHidden = false;
};

State& state() {
    static State s;
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The shipped font of a role, or the default font when the resources lack it.
std::string roleFont(std::string_view role) {
    auto f = fontForRole(role);
    return f && fileExists(pathForFile(*f, BaseDir::Resource)) ? *f : std::string();
}

// Whether the text's first strong letter belongs to a right-to-left script.
bool startsRightToLeft(std::string_view utf8) {
    for (char32_t c : utf8ToUtf32(utf8)) {
        if ((c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) ||
            (c >= 0xfe70 && c <= 0xfefc))
            return true;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00c0 && c < 0x0590))
            return false;
    }
    return false;
}

// Text lays every paragraph out on a right-to-left base, where the punctuation ending a Latin
// sentence would stand at the line's left; a left-to-right embedding around each paragraph keeps
// Latin texts in their own order.
std::string inReadingOrder(const std::string& text) {
    if (startsRightToLeft(text)) return text;
    std::string out = "\u202a";
    for (char c : text)
        out += c == '\n' ? std::string("\u202c\n\u202a") : std::string(1, c);
    return out + "\u202c";
}

TextPtr alertText(const std::string& text, double width, double size, const std::string& font,
                  TextAlign align, const std::string& name) {
    TextOptions o;
    o.text = inReadingOrder(text);
    o.width = width;
    o.fontSize = size;
    o.font = font;
    o.align = align;
    auto t = Text::create(o);
    t->name = name;
    return t;
}

} // namespace

bool Alert::press(int index) {
    if (m_closed || index < 1 || index > static_cast<int>(m_buttons.size())) return false;
    close({"clicked", index});
    return true;
}

void Alert::close(AlertEvent event) {
    if (m_closed) return;
    m_closed = true;
    auto keep = std::static_pointer_cast<Alert>(shared_from_this());
    AlertListener listener = std::move(m_listener);
    removeSelf();
    if (listener) listener(event);
}

void Alert::build() {
    Display& d = Display::get();
    double cx = d.contentCenterX(), cy = d.contentCenterY();
    // The dimmer covers the whole screen, bars included, and keeps every touch from what is below.
    auto dim = Rect::create(d.screenOriginX() + d.actualContentWidth() / 2,
                            d.screenOriginY() + d.actualContentHeight() / 2, d.actualContentWidth(),
                            d.actualContentHeight(), this);
    dim->name = "alertDimmer";
    dim->setFillColor(0, 0, 0, 0.45f);
    dim->isHitTestable = true;
    dim->addEventListener("touch", [](Event&) { return true; });
    dim->addEventListener("tap", [](Event&) { return true; });

    // The title and message wrap in the panel; Arabic lines stand at the right, others at the
    // left. The panel grows with them, and a message too long for the screen gets smaller.
    int n = static_cast<int>(m_buttons.size());
    bool sideBySide = n <= 2;
    int rows = sideBySide ? 1 : n;
    double textW = kPanelWidth - 2 * kPadding;
    auto alignOf = [](const std::string& t) {
        return startsRightToLeft(t) ? TextAlign::Right : TextAlign::Left;
    };
    std::string bold = roleFont("systemBold"), regular = roleFont("system");
    auto title = alertText(m_title, textW, kTitleSize, bold, alignOf(m_title), "alertTitle");
    auto message =
        alertText(m_message, textW, kMessageSize, regular, alignOf(m_message), "alertMessage");
    double titleH = m_title.empty() ? 0 : title->height();
    double messageH = m_message.empty() ? 0 : message->height();
    double buttonsH = rows * (kButtonHeight + kButtonGap) + kButtonGap;
    auto panelHeight = [&] {
        double gap = titleH > 0 && messageH > 0 ? kTextGap : 0;
        return kPadding + titleH + gap + messageH + kPadding + buttonsH;
    };
    double room = d.actualContentHeight() - 2 * kPadding;
    while (panelHeight() > room && message->size() > kSmallestMessageSize) {
        message->setSize(std::max(kSmallestMessageSize, message->size() * 0.9));
        messageH = message->height();
    }
    double panelH = panelHeight();
    auto panel = RoundedRect::create(cx, cy, kPanelWidth, panelH, 36, this);
    panel->name = "alertPanel";
    panel->setFillColor(0.97f, 0.97f, 0.98f, 1);
    panel->addEventListener("touch", [](Event&) { return true; });
    panel->addEventListener("tap", [](Event&) { return true; });

    double top = cy - panelH / 2 + kPadding;
    for (auto& [t, h] : {std::pair{title, titleH}, std::pair{message, messageH}}) {
        if (h == 0) continue;
        t->setAnchor(0.5, 0);
        t->x = cx;
        t->y = top;
        t->setFillColor(0.1f, 0.1f, 0.12f);
        insert(t);
        top += h + kTextGap;
    }

    // Two buttons sit side by side; more are stacked, as phones show them.
    top = cy + panelH / 2 - buttonsH + kButtonGap;
    std::weak_ptr<Alert> self = std::static_pointer_cast<Alert>(shared_from_this());
    for (int i = 0; i < n; ++i) {
        double w = sideBySide ? (kPanelWidth - 60) / n - (n == 2 ? 10 : 0) : kPanelWidth - 60;
        double bx = sideBySide ? cx - kPanelWidth / 2 + 30 + w / 2 + i * (w + 20) : cx;
        double by = top + kButtonHeight / 2 + (sideBySide ? 0 : i * (kButtonHeight + kButtonGap));
        auto button = RoundedRect::create(bx, by, w, kButtonHeight, 24, this);
        button->name = "alertButton" + std::to_string(i + 1);
        button->setFillColor(0.16f, 0.45f, 0.9f, 1);
        button->setProperty("alertButtonIndex", i + 1);
        int index = i + 1;
        button->addEventListener("tap", [self, index](Event&) {
            if (auto a = self.lock()) a->press(index);
            return true;
        });
        button->addEventListener("touch", [](Event&) { return true; });
        // The label has no listeners, so taps on it reach the button below.
        auto label = alertText(m_buttons[i], w - 24, kButtonSize, bold, TextAlign::Center,
                               "alertButtonLabel" + std::to_string(i + 1));
        label->x = bx;
        label->y = by;
        insert(label);
    }
}

nlohmann::json Alert::dump() const {
    auto j = Group::dump();
    j["title"] = m_title;
    j["message"] = m_message;
    j["buttons"] = m_buttons;
    return j;
}

AlertPtr showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                   AlertListener listener) {
    std::shared_ptr<Alert> a(new Alert());
    a->name = "alert";
    a->m_title = std::move(title);
    a->m_message = std::move(message);
    a->m_buttons = buttons.empty() ? std::vector<std::string>{"OK"} : std::move(buttons);
    a->m_listener = std::move(listener);
    Display::get().top()->insert(a);
    a->build();
    auto& alerts = state().alerts;
    std::erase_if(alerts, [](const std::weak_ptr<Alert>& w) {
        auto p = w.lock();
        return !p || !p->isOpen();
    });
    alerts.push_back(a);
    return a;
}

void cancelAlert(const AlertPtr& alert) {
    if (alert) alert->close({"cancelled", 0});
}

std::vector<AlertPtr> openAlerts() {
    std::vector<AlertPtr> out;
    for (auto& w : state().alerts)
        if (auto a = w.lock(); a && a->isOpen()) out.push_back(a);
    return out;
}

bool openURL(std::string_view raw) {
    // A space is written as %20 (mail subjects and bodies carry them); other control characters
    // never belong in an address, and a launcher must not see them.
    std::string url;
    bool clean = true;
    for (char c : raw) {
        auto u = static_cast<unsigned char>(c);
        if (u == 0x20)
            url += "%20";
        else if (u < 0x20 || u == 0x7f)
            clean = false;
        else
            url += c;
    }
    auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? "" : lower(url.substr(0, colon));
    std::string_view rest =
        colon == std::string::npos ? "" : std::string_view(url).substr(colon + 1);
    bool ok = clean && ((scheme == "mailto" && !rest.empty()) ||
                        ((scheme == "http" || scheme == "https") && rest.starts_with("//") &&
                         rest.size() > 2 && rest[2] != '/'));
    if (!ok) {
        std::string shown;
        for (char c : raw.substr(0, 200))
            shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        logLine("openURL: refused \"" + shown + "\" (only http, https and mailto addresses open)");
        return false;
    }
    State& s = state();
    s.urls.push_back(std::move(url));
    if (s.launcher) s.launcher(s.urls.back());
    return true;
}

const std::vector<std::string>& openedUrls() {
    return state().urls;
}

void setUrlLauncher(UrlLauncher launcher) {
    state().launcher = std::move(launcher);
}

void requestExit() {
    State& s = state();
    if (s.exitRequested) return;
    s.exitRequested = true;
    // The life cycle's exit, whichever way the close came (the back key, the window, the
    // system); only the first request sends it.
    Runtime::get().dispatchSystem("applicationExit");
    if (s.exitHandler) s.exitHandler();
}

bool exitRequested() {
    return state().exitRequested;
}

void setExitHandler(std::function<void()> handler) {
    state().exitHandler = std::move(handler);
}

void setStatusBarHidden(bool hidden) {
    state().statusBarHidden = hidden;
}

bool isStatusBarHidden() {
    return state().statusBarHidden;
}

void reset() {
    State& s = state();
    for (auto& a : openAlerts())
        a->removeSelf();
    s = State{};
}

} // namespace vendrix::engine::native
