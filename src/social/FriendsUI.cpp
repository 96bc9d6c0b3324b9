#include "social/FriendsUI.h"

#include "core/app_consts.h"
#include "engine/text.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/Leaderboard.h"
#include "social/UserData.h"
#include "ui/kit_text.h"

namespace vendrix::FriendsUI {

using namespace engine;

namespace {

std::weak_ptr<Dialog> g_open;

constexpr double kWidth = 800, kHeight = 900;

std::string friendNames(const std::string& me) {
    std::string names;
    const Leaderboard& board = Leaderboard::getInstance();
    for (long long level = app_consts::levelsCount + 1; level >= 1; --level)
        for (const auto& id : board.getPlayers(level)) {
            if (id == me) continue;
            auto record = UserData::getUserData(id, true);
            std::string name = record && record->is_object() ? record->value("name", "") : "";
            if (!names.empty()) names += "\n";
            names += name.empty() ? id : name;
        }
    return names;
}

} // namespace

DialogPtr create(Options options) {
    auto dialog = std::shared_ptr<Dialog>(new Dialog());
    dialog->name = "friendsDialog";
    dialog->localPlayerId = options.localPlayerId.value_or(CurrentUserData::getId());
    std::weak_ptr<Dialog> weak = dialog;
    auto bg = comm_utils::buildDialogBg(dialog.get(), kWidth, kHeight, true,
                                        [weak](const comm_utils::DialogBgPtr&) {
                                            if (auto d = weak.lock())
                                                if (auto c = d->getPopup()) c->close();
                                            return true;
                                        });
    dialog->closeIcon = bg->closeIcon;
    dialog->closeable = true;
    TextOptions t;
    t.text = "أصدقائـي";
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 64;
    t.align = TextAlign::Center;
    t.y = -kHeight / 2 + 90;
    if (auto title = Text::create(t, dialog.get())) title->name = "friendsTitle";
    TextOptions n;
    n.text = friendNames(dialog->localPlayerId);
    n.font = kit_text::fontOf(app_consts::bold);
    n.fontSize = 44;
    n.align = TextAlign::Center;
    n.width = kWidth - 120;
    if (auto names = Text::create(n, dialog.get())) names->name = "friendsNames";
    auto onClosed = std::move(options.onClosed);
    comm_utils::showPopup(dialog, {.onClosed = [weak, onClosed](comm_utils::CloseArg) {
                              auto d = weak.lock();
                              if (d) d->isClosed = true;
                              if (onClosed) onClosed(d && d->friendsModified);
                          }});
    g_open = dialog;
    return dialog;
}

DialogPtr current() {
    auto d = g_open.lock();
    return d && !d->isClosed && !d->isRemoved() ? d : nullptr;
}

void resetForNewRun() {
    g_open.reset();
}

} // namespace vendrix::FriendsUI
