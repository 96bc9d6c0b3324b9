// The one-line text field: the keyboard focus (one field at a time, a tap takes it, a removed
// field loses it), the keys it takes from the game, the editing events counted in characters,
// a listener that filters the text, and an input method's composition.
#include <gtest/gtest.h>

#include "support/engine_stage.h"

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/text_field.h"

using namespace vendrix::engine;

namespace {

// Callbacks are written to logs in the order they arrive, so a test compares a whole sequence at
// once and an extra or missing event fails it just as a wrong one does.
class TextFieldTest : public vendrix::testing::EngineStageTest {
  protected:
    void SetUp() override {
        EngineStageTest::SetUp();
        // Only the down phase is kept, so a key adds one entry however many phases it goes
        // through.
        keyListener = Runtime::get().addEventListener("key", [this](Event& e) {
            if (e.phase == "down") gameKeys.push_back(e.keyName);
            return false;
        });
        setKeyboardListener([this](bool shown, Bounds) { keyboardShown.push_back(shown); });
    }
    // The keyboard listener captures this fixture, so it is cleared before the fixture goes away.
    void TearDown() override {
        setKeyboardListener({});
        EngineStageTest::TearDown();
    }
    TextFieldPtr field(const std::string& text, double y = 500) {
        TextFieldOptions o;
        o.x = 540;
        o.y = y;
        o.width = 360;
        o.height = 50;
        o.fontSize = 40;
        o.text = text;
        auto f = TextField::create(o, m_display->scenes().get());
        // The listener lives in the field itself, so it takes a plain pointer; holding the shared
        // one would keep the field alive through its own listener.
        f->addEventListener("userInput", [this, raw = f.get()](Event& e) {
            std::string line = e.phase + " " + e.data.value("text", "");
            // The default of -1 makes a missing count show up in the log, where 0 is a real value.
            if (e.phase == "editing")
                line += " +" + e.data.value("newCharacters", "") + " -" +
                        std::to_string(e.data.value("numDeleted", -1)) + " @" +
                        std::to_string(e.data.value("startPosition", -1));
            // Logged before the filter runs, so the line holds the text as the edit left it, not
            // as the filter cut it.
            heard.push_back(line);
            if (filter) filter(*raw);
            return false;
        });
        return f;
    }
    void tapAt(double x, double y) {
        Runtime::get().injectTouch("began", x, y);
        Runtime::get().stepVirtual();
        Runtime::get().injectTouch("ended", x, y);
        Runtime::get().stepVirtual();
    }

    ListenerId keyListener = 0;
    std::vector<std::string> heard, gameKeys;
    std::vector<bool> keyboardShown;
    // Empty unless a test sets it; it is looked up at each event, so it may be set after the field
    // is made.
    std::function<void(TextField&)> filter;
};

TEST_F(TextFieldTest, OneFieldHoldsTheKeyboardAndTakesEveryKeyButBack) {
    auto a = field("علي", 500), b = field("", 700);
    EXPECT_FALSE(typeText("x")) << "no field has the keyboard yet";
    Runtime::get().injectKey("enter");
    EXPECT_EQ(gameKeys, std::vector<std::string>{"enter"});

    // The fields are 50 high and 200 apart, so this tap can only meet the first.
    tapAt(540, 500);
    EXPECT_EQ(keyboardFocus(), a);
    EXPECT_TRUE(a->findByName("fieldCaret")->isVisible);
    gameKeys.clear();
    for (const char* k : {"a", "left", "enter", "back"})
        Runtime::get().injectKey(k);
    EXPECT_EQ(gameKeys, std::vector<std::string>{"back"}) << "only the back key reaches the game";

    setKeyboardFocus(b);
    EXPECT_FALSE(a->findByName("fieldCaret")->isVisible);
    b->removeSelf();
    EXPECT_EQ(keyboardFocus(), nullptr) << "the focus goes with its field";
    // The second field is empty, so its lines end in the space after the phase.
    EXPECT_EQ(heard, (std::vector<std::string>{"began علي", "submitted علي", "ended علي", "began ",
                                               "ended "}));
    // Moving the focus from one field to the other reports the keyboard hidden and then shown
    // again.
    EXPECT_EQ(keyboardShown, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TextFieldTest, EditsCountCharactersAndAListenerMayChangeTheText) {
    auto f = field("سم");
    setKeyboardFocus(f);
    // Drops the "began" line that taking the focus logged.
    heard.clear();
    EXPECT_TRUE(typeText("ي"));
    EXPECT_TRUE(typeText("ر"));
    EXPECT_TRUE(keyboardKey("deleteBack"));
    EXPECT_EQ(f->text(), "سمي");
    // A listener that keeps at most four characters, as a name field does.
    filter = [](TextField& t) {
        // Cut in UTF-32, since each Arabic letter is two bytes in UTF-8 and a cut at four bytes
        // would leave two letters.
        auto chars = utf8ToUtf32(t.text());
        if (chars.size() > 4) t.setText(utf32ToUtf8(chars.substr(0, 4)));
    };
    typeText("ة");
    typeText("x");
    EXPECT_EQ(f->text(), "سمية");
    EXPECT_EQ(f->findByName("fieldText")->dump().value("text", ""), "سمية");
    // Positions count characters: the first letter goes in at 2, though the text before it is four
    // bytes. The last line shows five characters because the filter had not cut them yet, and its
    // own setText adds no line.
    EXPECT_EQ(heard, (std::vector<std::string>{"editing سمي +ي -0 @2", "editing سمير +ر -0 @3",
                                               "editing سمي + -1 @3", "editing سمية +ة -0 @3",
                                               "editing سميةx +x -0 @4"}));
}

TEST_F(TextFieldTest, ACompositionShowsUntilItIsCommittedAndTheReturnKeyCommitsIt) {
    auto f = field("ab");
    setKeyboardFocus(f);
    heard.clear();
    composeText("ni");
    EXPECT_EQ(f->text(), "ab");
    // The composition is drawn after the text but is not yet part of it.
    EXPECT_EQ(f->findByName("fieldText")->dump().value("text", ""), "abni");
    keyboardKey("deleteBack");
    EXPECT_EQ(f->composition(), "n") << "the composition loses its character, not the text";
    EXPECT_TRUE(heard.empty()) << "composing is no edit";
    // Committed text takes the place of the "n" still being composed, and the event counts nothing
    // deleted because that letter never was in the text.
    typeText("你");
    EXPECT_EQ(f->text(), "ab你");
    EXPECT_EQ(f->composition(), "");
    composeText("ha");
    keyboardKey("enter");
    // Enter first commits "ha" at position 3, then submits, so the submitted text already includes
    // it.
    EXPECT_EQ(heard, (std::vector<std::string>{"editing ab你 +你 -0 @2", "editing ab你ha +ha -0 @3",
                                               "submitted ab你ha"}));
    composeText("zz");
    dropKeyboardFocus();
    EXPECT_EQ(f->composition(), "") << "an unfinished composition goes with the focus";
    EXPECT_EQ(f->text(), "ab你ha");
}

} // namespace
