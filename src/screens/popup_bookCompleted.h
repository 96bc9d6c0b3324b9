// The popup that celebrates a completed book: a header that says the book is completed, the
// book's title picture and its cover between two golden ornaments that swing into place, each
// part coming in after the one before, and a row of share buttons.
#pragma once
#include <memory>

#include "screens/completion_popup.h"

namespace vendrix::popup_bookCompleted {

struct Params {
    int bookNumber = 1;
};

class Popup : public completion_popup::Content {
  public:
    std::string_view typeName() const override { return "popup_bookCompleted"; }
    Params params;
    std::shared_ptr<engine::Image> header, title, cover, decoUpper, decoLower;
    // A share tap, through the share guard.
    void share(const std::string& network);

  private:
    friend std::shared_ptr<Popup> create(const Params&);
    Popup() = default;
};
using PopupPtr = std::shared_ptr<Popup>;

// Reports "popup_book" as it is made.
PopupPtr create(const Params& params);

} // namespace vendrix::popup_bookCompleted
