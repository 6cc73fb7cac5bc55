#pragma once
#include "app/kwt_app.h"
#include "app/profile_values.h"
#include "app/window_placement.h"

#include <QWidget>

#include <climits>
#include <string>

namespace dialog_position_detail {
// "WindowPosition\<name>", appended: when the concatenation of the prefix
// and a pointer is inlined, g++ 12 at -O2 warns falsely (-Warray-bounds) of
// a copy past the end of the string it moves.
inline std::string SectionOf(const char* name)
{
    std::string section(settings::kSectionWindowPositionPrefix);
    section += name;
    return section;
}
} // namespace dialog_position_detail

// A modal dialog opens where it was last closed: the top-left corner of its
// frame is kept in the profile under "WindowPosition\<name>" ("left",
// "top"), pulled onto a screen when none holds it any more. The first time it
// opens centred over its owner (PlaceDialogWhenShown).
inline void RestoreDialogPosition(const CKwtApp& app, QWidget& dialog, const char* name)
{
    const std::string section = dialog_position_detail::SectionOf(name);
    const int left = app.GetProfileInt(section, "left", INT_MIN);
    const int top = app.GetProfileInt(section, "top", INT_MIN);
    const bool placed = left != INT_MIN && top != INT_MIN;
    // The dialog takes the size of its contents now, before its window is
    // made: a window manager puts the frame round a window only once it is
    // shown, and a window that changed its size before then was placed by
    // its inside, so each close and open moved the dialog up by its title
    // bar. Given its size first, it is placed by its frame, as it was saved.
    if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
    if (placed) dialog.move(SavedDialogCorner(dialog, QPoint(left, top)));
    PlaceDialogWhenShown(app, &dialog, placed);
}

inline void SaveDialogPosition(CKwtApp& app, const QWidget& dialog, const char* name)
{
    const std::string section = dialog_position_detail::SectionOf(name);
    app.WriteProfileInt(section, "left", dialog.x());
    app.WriteProfileInt(section, "top", dialog.y());
}
