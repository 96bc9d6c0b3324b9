// The did-you-know popup of a map item: the fact's title and text over a faint copy of the item's
// picture, between two ornaments, with a row of share buttons that shares the item's fact. It
// also holds two hidden hooks of the map's secrets: on page 6 every third tap on the rune letter's
// picture uncovers a hint, and on page 10 the rune letter's fact reads mirrored until its secret
// is found. What the player uncovered is left in SessionVals for the map page.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/text.h"
#include "screens/completion_popup.h"

namespace vendrix::popup_trivia {

// The flags the popup leaves for the map page.
inline constexpr const char* kRevealed1 = "rune_letter_revealed1"; // page 6's hint was uncovered
inline constexpr const char* kRevealed2 = "rune_letter_revealed2"; // page 10's mirror was seen
inline constexpr const char* kDefaultTitle = "هل تعلم?";
inline constexpr const char* kHintText =
    "إذهب للصفحة وإضغط على صورة الكأس لتكشف سر من أسرار اللعبة";
inline constexpr const char* kAfterSecret3Text =
    "إحدى أذكى طرق إخفاء الرسائل في التاريخ كانت عن طريق حلق رأس المرسول، ثم كتابة الرسالة "
    "السرية على جلد رأسه، وانتظار نمو الشعر لإخفائها!";
inline constexpr int kTapsForHint = 3;

struct Params {
    std::string itemImage; // "res2/map/items/<key>.png"
    std::optional<std::string> title;
    std::string triviaText;
    int pageNum = 1; // within the book
};

class Popup : public completion_popup::Content {
  public:
    std::string_view typeName() const override { return "popup_trivia"; }
    Params params;
    std::shared_ptr<engine::Image> picture, decoUpper, decoLower;
    std::shared_ptr<engine::Text> title, text;
    // The secret whose hook this popup holds (2 on page 6, 3 on page 10), or 0.
    int secretId = 0;
    int tapCount = 0; // taps on the picture towards the next hint
    bool mirrored = false;
    // A tap on the item's picture.
    void onPictureTap();
    // A share tap: the popup's picture with the item's own fact.
    void share(const std::string& network);

  private:
    friend std::shared_ptr<Popup> create(const Params&);
    Popup() = default;
};
using PopupPtr = std::shared_ptr<Popup>;

// The content group the map page shows with showPopup.
PopupPtr create(const Params& params);

// The secrets found so far, as the settings hold them (anything else in the list is ignored).
std::vector<int> revealedSecrets();
bool isSecretRevealed(int id);

} // namespace vendrix::popup_trivia
