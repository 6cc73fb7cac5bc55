#pragma once
// Ids of the Voice List windows: their tab control, the pop-up menus they
// track and the commands those menus carry.

namespace vlist {

// The tab strip of every Voice List view.
inline constexpr int kTabCtrl = 2126;

// Pop-up menus (resources/menus): the cell menu of the ZR-3/ZR-5 list, the
// bank menus of its header row, and the main menu's Edit pop-up that the
// ZR-1/ZR-2 list shows.
inline constexpr int kMenuCell = 2144;
inline constexpr int kMenuBank = 1010;
inline constexpr int kMenuGvBank = 2663;
inline constexpr int kMenuMain = 1002;

// Commands of those menus.
inline constexpr int kCmdCopy = 32786;
inline constexpr int kCmdPaste = 32787;
inline constexpr int kCmdImportBank = 32789;
inline constexpr int kCmdExportBank = 32790;

} // namespace vlist
