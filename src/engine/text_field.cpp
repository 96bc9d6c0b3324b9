/*
 * Places a one-line label and caret inside a clip and feeds keyboard input to one focused field.
 * The free functions look up that field through a shared weak pointer and call its commit,
 * compose, deleteBack or submit. Those change the committed text or the composition, call refresh
 * to lay out both strings again, and send an event last, so a listener sees finished state and may
 * set the text itself. A focus change updates the shared pointer before refreshing, because the
 * caret's visibility is read from it.
 */
#include "engine/text_field.h"

#include <algorithm>

#include "engine/runtime.h"
#include "engine/shapes.h"

namespace vendrix::engine {

namespace {

constexpr double kPadding = 8; // units between the box's edge and the text
constexpr double kCaretWidth = 3;

struct Keyboard {
    // Weak, so the focus does not keep a field alive; a destroyed field reads as no focus.
    std::weak_ptr<TextField> focus;
    KeyboardListener listener;
};

Keyboard& keyboard() {
    static Keyboard k;
    return k;
}

void tellListener(bool shown, const TextFieldPtr& field) {
    if (!keyboard().listener) return;
    keyboard().listener(shown, field ? field->contentBounds() : Bounds{});
}

// Whether the text reads right to left at its end: the last strong character decides (a
// trailing Latin name keeps its end at the right).
bool endsRightToLeft(const std::u32string& text) {
    // Digits, spaces and punctuation decide nothing and are passed over. "abc 12" is settled by
    // the c and gives false; "12" alone or an empty text falls through to true.
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        char32_t c = *it;
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC)) return true;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F))
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<TextField> TextField::create(const TextFieldOptions& o, Group* parent) {
    std::shared_ptr<TextField> f(new TextField());
    f->x = o.x;
    f->y = o.y;
    f->m_w = std::max(0.0, o.width);
    f->m_h = std::max(0.0, o.height);
    f->m_text = o.text;
    f->m_returnKey = o.returnKey;
    f->m_align = o.align;
    f->m_background = Rect::create(0, 0, f->m_w, f->m_h, f.get());
    f->m_background->setFillColor(1, 1, 1);
    f->m_background->isVisible = o.hasBackground;
    f->m_background->isHitTestable = true;
    // The clip keeps the text inside the box's width; tall glyphs may reach above and below it.
    f->m_clip = Container::create(std::max(0.0, f->m_w - 2 * kPadding), 3 * f->m_h, f.get());
    TextOptions t;
    t.font = o.font;
    t.fontSize = o.fontSize;
    t.align = TextAlign::Left;
    f->m_label = Text::create(t, f->m_clip.get());
    f->m_label->name = "fieldText";
    f->m_label->setFillColor(o.textColor);
    // With the default height 50 and font size 30 the caret is min(42, 33) = 33 units tall.
    f->m_caret =
        Rect::create(0, 0, kCaretWidth, std::min(f->m_h - 8, o.fontSize * 1.1), f->m_clip.get());
    f->m_caret->name = "fieldCaret";
    f->m_caret->setFillColor(o.textColor);
    f->m_caret->isVisible = false;
    // A tap on the field gives it the keyboard, as a phone's field does.
    std::weak_ptr<TextField> weak = f;
    // The handler sits on the field itself, so a shared pointer in it would form a cycle and the
    // field would not be freed.
    f->addEventListener("tap", [weak](Event&) {
        auto self = weak.lock();
        if (!self || self->isRemoved() || !self->isVisible) return false;
        setKeyboardFocus(self);
        return true;
    });
    // Needs the label, clip and caret made above, since it measures and moves them.
    f->refresh();
    if (parent) parent->insert(f);
    return f;
}

Bounds TextField::localBounds() const {
    return Bounds::of(-m_w / 2, -m_h / 2, m_w / 2, m_h / 2);
}

bool TextField::hasFocus() const {
    return keyboard().focus.lock().get() == this;
}

void TextField::setText(std::string text) {
    m_text = std::move(text);
    refresh();
}

// Works from the clip's centre. With room 284 and a text 400 wide, right-to-left text starts at
// -142 and runs off to the right, while left-to-right text starts at 142 - 400 = -258 and runs off
// to the left. A text that fits follows the alignment instead.
void TextField::refresh() {
    m_label->setText(m_text + m_composition);
    const double room = m_clip->width();
    const double w = m_label->advanceWidth();
    const bool rtl = endsRightToLeft(utf8ToUtf32(m_text + m_composition));
    double left; // the text's left end, from the clip's centre
    if (w > room)
        left = rtl ? -room / 2 : room / 2 - w; // the end being typed stays in sight
    else if (m_align == TextAlign::Left)
        left = -room / 2;
    else if (m_align == TextAlign::Right)
        left = room / 2 - w;
    else
        left = -w / 2;
    // The label is positioned by its centre, hence the half width added to the left end.
    m_label->x = left + m_label->width() / 2;
    m_label->y = 0;
    // The clamp keeps the caret's centre within the clip when the text fills or overflows it: in
    // the 400-wide left-to-right case 145 becomes 142.
    m_caret->x = std::clamp(rtl ? left - kCaretWidth : left + w + kCaretWidth, -room / 2, room / 2);
    m_caret->isVisible = hasFocus();
}

void TextField::notify(const std::string& phase, nlohmann::json data) {
    Event e;
    e.name = "userInput";
    e.phase = phase;
    e.target = this;
    e.data = std::move(data);
    // Written after the caller's data, and without the composition, which is not committed yet.
    e.data["text"] = m_text;
    // Listeners may remove the field; it lives until they are done.
    auto keep = shared_from_this();
    dispatchEvent(e);
}

void TextField::commit(std::string_view utf8) {
    m_composition.clear();
    // An empty commit only ends the composition; the text is unchanged, so no event is sent.
    if (utf8.empty()) {
        refresh();
        return;
    }
    const std::string old = m_text;
    // Counted before appending: adding to "abc" reports startPosition 3.
    const auto start = utf8ToUtf32(old).size();
    m_text += utf8;
    refresh();
    notify("editing", {{"oldText", old},
                       {"newCharacters", std::string(utf8)},
                       {"numDeleted", 0},
                       {"startPosition", start}});
}

void TextField::compose(std::string_view utf8) {
    m_composition = std::string(utf8);
    refresh();
}

void TextField::deleteBack() {
    if (!m_composition.empty()) {
        // Shortening the composition leaves the committed text alone, so this path sends no
        // "editing" event.
        auto c = utf8ToUtf32(m_composition);
        c.pop_back();
        m_composition = utf32ToUtf8(c);
        refresh();
        return;
    }
    auto chars = utf8ToUtf32(m_text);
    if (chars.empty()) return;
    const std::string old = m_text;
    // Removes one code point, not one byte. "abc" becomes "ab", with startPosition 2, the place
    // where the removed character stood.
    chars.pop_back();
    m_text = utf32ToUtf8(chars);
    refresh();
    notify("editing", {{"oldText", old},
                       {"newCharacters", ""},
                       {"numDeleted", 1},
                       {"startPosition", chars.size()}});
}

// The composition is passed as a copy because commit clears m_composition before reading its
// argument. Listeners then get "editing" before "submitted".
void TextField::submit() {
    // The return key first commits what the input method still composes.
    if (!m_composition.empty()) commit(std::string(m_composition));
    notify("submitted");
}

nlohmann::json TextField::dump() const {
    auto j = Group::dump();
    j["text"] = m_text;
    if (!m_composition.empty()) j["composition"] = m_composition;
    if (hasFocus()) j["keyboardFocus"] = true;
    return j;
}

void TextField::markRemoved() {
    if (hasFocus()) dropKeyboardFocus();
    Group::markRemoved();
}

void setKeyboardFocus(const TextFieldPtr& field) {
    if (!field) return dropKeyboardFocus();
    auto old = keyboard().focus.lock();
    if (old == field) return;
    // The old field gets its "ended" before the new one gets "began".
    if (old) dropKeyboardFocus();
    keyboard().focus = field;
    field->refresh();
    tellListener(true, field);
    field->notify("began");
}

void dropKeyboardFocus() {
    auto old = keyboard().focus.lock();
    // Reset before the refresh below, so that hasFocus is false and the caret hides. The local
    // shared pointer keeps the field alive through its last event.
    keyboard().focus.reset();
    if (!old) return;
    old->m_composition.clear();
    old->refresh();
    tellListener(false, nullptr);
    old->notify("ended");
}

TextFieldPtr keyboardFocus() {
    auto f = keyboard().focus.lock();
    return f && !f->isRemoved() ? f : nullptr;
}

bool typeText(std::string_view utf8) {
    auto f = keyboardFocus();
    if (!f) return false;
    f->commit(utf8);
    return true;
}

bool composeText(std::string_view utf8) {
    auto f = keyboardFocus();
    if (!f) return false;
    f->compose(utf8);
    return true;
}

bool keyboardKey(std::string_view keyName) {
    auto f = keyboardFocus();
    // "back" is refused even while a field has the focus, leaving it to the caller. Keys other
    // than "enter" and "deleteBack" are taken without effect.
    if (!f || keyName == "back") return false;
    if (keyName == "enter") f->submit();
    if (keyName == "deleteBack") f->deleteBack();
    return true;
}

void setKeyboardListener(KeyboardListener listener) {
    keyboard().listener = std::move(listener);
}

namespace detail {
void resetKeyboard() {
    // Clears the focus without events or a listener call; the listener stays set.
    keyboard().focus.reset();
}
} // namespace detail

} // namespace vendrix::engine
