// The popup that celebrates a completed map page: the page's number in large digits above the
// word "في" and the book's title, and the page's reward picture, each part growing in after the
// one before; a row of share buttons; and for each share that is taken, the achievement for
// sharing a page 18 s later, also when the popup has closed by then.
#pragma once
#include <memory>
#include <string>

#include "engine/text.h"
#include "social/bookData.h"
#include "screens/completion_popup.h"

namespace vendrix::popup_pageCompleted {

inline constexpr double kShareAchievementMs = 18000;

struct Params {
    int bookNumber = 1;
    int pageNumber = 1;
    const bookData::BookRecord* bookData = nullptr;
    std::string image; // the page's reward item
};

class Popup : public completion_popup::Content {
  public:
    std::string_view typeName() const override { return "popup_pageCompleted"; }
    Params params;
    std::shared_ptr<engine::Text> number, word, title;
    std::shared_ptr<engine::Image> reward;
    // A share tap: shares through the share guard, and arms the achievement when it was taken.
    void share(const std::string& network);

  private:
    friend std::shared_ptr<Popup> create(const Params&);
    Popup() = default;
};
using PopupPtr = std::shared_ptr<Popup>;

// Reports "popup_page" as it is made.
PopupPtr create(const Params& params);

// How many share achievements the popups have unlocked this run.
int shareUnlocks();
void resetForNewRun();

} // namespace vendrix::popup_pageCompleted
