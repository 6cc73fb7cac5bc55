#pragma once
#include <QIcon>

// The picture of a toolbar button by command id: the desktop theme's icon
// where it has one, else a small drawing of our own.
QIcon ToolbarIcon(int commandId);
