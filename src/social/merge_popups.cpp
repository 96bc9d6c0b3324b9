/*
 * Builds the wording for a merge question and delivers it either to an installed presenter or to a
 * popup on the screen. show() makes the texts once, so both routes get the same wording. The
 * answer comes back as one bool whose meaning depends on the kind of question.
 */
#include "social/merge_popups.h"

namespace vendrix::merge_popups {

namespace {

Presenter& presenter() {
    static Presenter p;
    return p;
}

std::string level(long long n) {
    return std::to_string(n);
}

} // namespace

// What the positive button stands for differs by kind: the previous cloud progress for
// ChooseProgress, another try for NoPreviousData, and keeping the current progress for
// ConnectionError. Callers must read the bool together with the kind, and swapping two labels here
// would reverse the player's choice.
Texts textsFor(Kind kind, long long local, long long cloud) {
    const std::string L = level(local), R = level(cloud);
    switch (kind) {
    case Kind::ChooseProgress:
        return {"إختر تقدّمك",
                "هذا الحساب مربوط بتقدّم سابق هل تود إسترجاع تقدمك السابق (مرحلة " + R +
                    ") او الاستمرار بالتقدّم الحالي (مرحلة " + L + ") ?",
                "السابق (" + R + ")", "الحالي (" + L + ")"};
    case Kind::NoPreviousData:
        return {"لم يتم العثور على بيانات سابقة",
                "لم يتم العثور على بيانات سابقة هل تود الاستمرار بالتقدّم الحالي (مرحلة " + L + ")؟",
                "محاولة أخرى", "نعم (" + L + ")"};
    case Kind::ConnectionError:
        return {"خطأ في الإتصال",
                "حدث خطأ في الإتصال بالخادم،لم يتم العثور على بيانات سابقة هل تود الاستمرار "
                "بالتقدّم الحالي (مرحلة " +
                    L + ")؟",
                "التقدم الحالي", "إلغاء التسجيل"};
    }
    // Reached just for a value outside the enumerators; the texts are then empty.
    return {};
}

const char* toString(Kind kind) {
    switch (kind) {
    case Kind::ChooseProgress:
        return "chooseProgress";
    case Kind::NoPreviousData:
        return "noPreviousData";
    case Kind::ConnectionError:
        return "connectionError";
    }
    return "";
}

std::shared_ptr<popup::Popup2> showOnScreen(const Texts& texts, Answer answer) {
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 800;
    p.height = 550;
    p.title = texts.title;
    p.text = texts.text;
    // The longest of the three texts must sit between the title and the buttons of a 550 frame.
    p.textFontSize = 36;
    p.positiveText = texts.positive;
    p.negativeText = texts.negative;
    p.buttonsInside = true;
    p.buttonWidth = 240;
    // "إلغاء التسجيل" is the longest label that a 240 button must hold.
    p.buttonTxtSize = 44;
    p.closeable = false;
    p.hasCancel = false;
    p.onComplete = [answer](const std::string& id, const engine::Event&) {
        // An id other than "positive" counts as the negative answer, and an empty callback is
        // tolerated.
        if (answer) answer(id == "positive");
    };
    return popup::show(std::move(p));
}

void show(Kind kind, long long local, long long cloud, Answer answer) {
    auto texts = textsFor(kind, local, cloud);
    if (presenter()) {
        // Calls a copy, so a presenter that runs setPresenter from inside the call does not
        // destroy the function being executed.
        auto p = presenter();
        p(kind, texts, std::move(answer));
        return;
    }
    showOnScreen(texts, std::move(answer));
}

void setPresenter(Presenter p) {
    presenter() = std::move(p);
}

} // namespace vendrix::merge_popups
