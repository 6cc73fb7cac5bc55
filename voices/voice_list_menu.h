#pragma once
// The pop-up menus the Voice Lists track: taken from the menu resources (or
// built by the list), each item with its state, and tracked through one
// replaceable function so that tests can choose an item.
#include <QPoint>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class CKwtApp;

namespace vlist {

struct PopupItem {
    int id = 0;           // 0: a separator
    QString text;         // with "\t" before the shortcut
    bool enabled = true;
};
using Popup = std::vector<PopupItem>;

// The items of pop-up `index` of menu `menuId` in the interface language;
// empty when the resources lack it.
Popup LoadPopup(const CKwtApp& app, int menuId, int index);

// Shows the menu at a global position; the chosen command id, 0 for none.
using MenuTracker = std::function<int(const Popup& menu, QPoint globalPos)>;
// The tracker in use (a QMenu by default); tests replace it.
MenuTracker& VoiceListMenuTracker();
int TrackPopup(const Popup& menu, QPoint globalPos);

} // namespace vlist
