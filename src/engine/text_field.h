// A one-line text field, as the phone's native field offers it: a box with its text, a keyboard
// focus that one field holds at a time, and the keyboard's input reaching only that field. Its
// listeners hear "userInput" events: phase "began" when it gets the focus, "editing" after every
// change the keyboard made (the event's data: text, oldText, newCharacters, numDeleted,
// startPosition; a listener may set another text then), "submitted" when the return key is
// pressed, and "ended" when the focus leaves it. setText changes the text without an event.
//
// Lengths and positions count characters (code points), never bytes. An input method's text
// that is still being composed shows after the caret and is not part of text() until the
// input method commits it. The caret stands at the end of the text; the return key reads as
// the field's returnKey and does not leave the field.
//
// Display names: the field's "fieldText" (its visible text) and "fieldCaret".
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/display_object.h"
#include "engine/geometry.h"
#include "engine/text.h"

namespace vendrix::engine {

class Rect;

struct TextFieldOptions {
    double x = 0, y = 0; // the box's centre
    double width = 300, height = 50;
    std::string font; // empty: the default font
    double fontSize = 30;
    std::string text;
    TextAlign align = TextAlign::Center;
    std::string returnKey = "done"; // "done", "go", "next", "search", "send", "default"
    bool hasBackground = true;      // a white box; false draws the text alone
    Color textColor{0, 0, 0, 1};
};

class TextField : public Group {
  public:
    static std::shared_ptr<TextField> create(const TextFieldOptions& options,
                                             Group* parent = nullptr);
    std::string_view typeName() const override { return "TextField"; }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // The input method's unfinished text (empty when none).
    const std::string& composition() const { return m_composition; }
    const std::string& returnKey() const { return m_returnKey; }
    bool hasFocus() const;

    double width() const override { return m_w; }
    double height() const override { return m_h; }
    Bounds localBounds() const override;
    nlohmann::json dump() const override;

    // What the keyboard does to this field (the free functions below route to the focused one).
    void commit(std::string_view utf8);
    void compose(std::string_view utf8);
    void deleteBack();
    void submit();

  private:
    friend void setKeyboardFocus(const std::shared_ptr<TextField>&);
    friend void dropKeyboardFocus();
    TextField() = default;
    void refresh();
    void notify(const std::string& phase, nlohmann::json data = nlohmann::json::object());
    void markRemoved() override;

    double m_w = 0, m_h = 0;
    std::string m_text, m_composition, m_returnKey;
    TextAlign m_align = TextAlign::Center;
    std::shared_ptr<Container> m_clip;
    std::shared_ptr<Rect> m_background, m_caret;
    std::shared_ptr<Text> m_label;
};

using TextFieldPtr = std::shared_ptr<TextField>;

// The field that holds the keyboard focus (nullptr when none). Giving the focus to another
// field ends the old one's; the focus goes with a field that is removed.
void setKeyboardFocus(const TextFieldPtr& field);
void dropKeyboardFocus();
TextFieldPtr keyboardFocus();

// The keyboard's input, routed to the focused field; false when no field holds the focus.
// typeText commits text (a finished composition, or a typed character); composeText shows the
// input method's unfinished text in place of the previous one (empty: none).
bool typeText(std::string_view utf8);
bool composeText(std::string_view utf8);
// A key while a field holds the focus: "enter" submits, "deleteBack" deletes the last character
// (or the composition's). Every key but "back" is the field's then; true when taken.
bool keyboardKey(std::string_view keyName);

// Told when the keyboard should show (the focused field's box in content units) or go.
using KeyboardListener = std::function<void(bool shown, Bounds fieldBox)>;
void setKeyboardListener(KeyboardListener listener);

namespace detail {
void resetKeyboard();
} // namespace detail

} // namespace vendrix::engine
