/*
 * Turns a pop-up of the menu resources into a flat list of items and shows such a list as a menu.
 * LoadPopup parses the menu text anew on each call, and the caller may change the returned list
 * before TrackPopup hands it to the current tracker. Id 0 is a separator in the list and no choice
 * in the answer, so no command may use it.
 */
#include "voices/voice_list_menu.h"

#include "app/kwt_app.h"
#include "app/menu_resource.h"

#include <QAction>
#include <QMenu>

namespace vlist {

namespace {

void AddItems(const CMenuItem& popup, Popup& out)
{
    for (const CMenuItem& item : popup.children) {
        // Items of any other kind are left out of the list.
        if (item.kind == CMenuItem::kSeparator) out.push_back({0, {}, false});
        if (item.kind == CMenuItem::kCommand) out.push_back({item.id, QString::fromStdString(item.text), true});
    }
}

int ExecMenu(const Popup& menu, QPoint globalPos)
{
    QMenu popup;
    for (const PopupItem& item : menu) {
        if (item.id == 0) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    // Blocks until the menu closes and gives null when nothing was chosen.
    QAction* chosen = popup.exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

Popup LoadPopup(const CKwtApp& app, int menuId, int index)
{
    const CMenuResource menu = CMenuResource::Parse(app.GetMenuText(), menuId);
    Popup out;
    if (index >= 0 && std::size_t(index) < menu.Popups().size()) AddItems(menu.Popups()[std::size_t(index)], out);
    return out;
}

MenuTracker& VoiceListMenuTracker()
{
    static MenuTracker tracker = ExecMenu;
    return tracker;
}

int TrackPopup(const Popup& menu, QPoint globalPos)
{
    const MenuTracker& tracker = VoiceListMenuTracker();
    return tracker ? tracker(menu, globalPos) : 0;
}

} // namespace vlist
