// The three questions of the login merge: which progress to keep when the account's cloud
// progress is far from the device's, and what to do when the account's row could not be read.
// Each is an in-place popup of 800 x 550 with its two buttons inside the frame (positive green,
// negative red) and no way out but a button; the answer comes after the popup has closed.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/popup.h"

namespace vendrix::merge_popups {

enum class Kind { ChooseProgress, NoPreviousData, ConnectionError };

struct Texts {
    std::string title, text, positive, negative;
};
// local and cloud are the levels the texts name.
Texts textsFor(Kind kind, long long local, long long cloud);

// positive: the green button was pressed.
using Answer = std::function<void(bool positive)>;
void show(Kind kind, long long local, long long cloud, Answer answer);

// Where show() sends the question instead of the screen (tests answer it themselves); an empty
// presenter puts the popups on the screen again.
using Presenter = std::function<void(Kind, const Texts&, Answer)>;
void setPresenter(Presenter presenter);
// The popup on the screen, as show() builds it without a presenter.
std::shared_ptr<popup::Popup2> showOnScreen(const Texts& texts, Answer answer);

const char* toString(Kind kind);

} // namespace vendrix::merge_popups
