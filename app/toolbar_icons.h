#pragma once
#include <QIcon>
#include <QPalette>
#include <QString>

class QAction;

// The picture of a toolbar button by command id: the desktop theme's icon
// where a standard one fits the command, else (and when the theme has
// none) a picture of our own, drawn in the palette's text colour so that
// it stays legible on a dark palette.
QIcon ToolbarIcon(int commandId);
QIcon ToolbarIcon(int commandId, const QPalette& palette, bool useTheme);
// Our own picture of a command (a resource path), empty when it has none.
QString ToolbarPicturePath(int commandId);
// The freedesktop icon name tried first, empty when no standard one fits.
QString ToolbarThemeName(int commandId);
// The icons of our own that windows take by resource id: 2060 (play, a
// triangle), 2061 (rewind), 2062 (stop), 2580 (open a file, a folder) and
// 2581 (save a file, a disk). Drawn once, in the palette's text
// colour, and kept; a null icon for another id.
QIcon ResourceIcon(int resourceId);
inline constexpr int kIconPlay = 2060;
inline constexpr int kIconRewind = 2061;
inline constexpr int kIconStop = 2062;
inline constexpr int kIconOpenFile = 2580;
inline constexpr int kIconSaveFile = 2581;

// The program's own icon (window and desktop entry).
QIcon ApplicationIcon();

// The command's string holds its status-bar prompt, a line break and its
// tool tip: the prompt becomes the status tip (the message pane shows it
// while a menu item is highlighted) and the rest the tool tip. A string
// without a tool tip part gives the action's text as tool tip.
void ApplyCommandTips(QAction* action, int commandId);
