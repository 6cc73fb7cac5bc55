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

// A modal dialog opens where it was last closed: its top-left corner is kept
// in the profile under "WindowPosition\<name>" ("left", "top"), pulled onto
// a screen when none holds it any more. The first time it opens centred over
// its owner (PlaceDialogWhenShown).
inline void RestoreDialogPosition(const CKwtApp& app, QWidget& dialog, const char* name)
{
    const std::string section = dialog_position_detail::SectionOf(name);
    const int left = app.GetProfileInt(section, "left", INT_MIN);
    const int top = app.GetProfileInt(section, "top", INT_MIN);
    const bool placed = left != INT_MIN && top != INT_MIN;
    if (placed) dialog.move(left, top);
    PlaceDialogWhenShown(app, &dialog, placed);
}

inline void SaveDialogPosition(CKwtApp& app, const QWidget& dialog, const char* name)
{
    const std::string section = dialog_position_detail::SectionOf(name);
    app.WriteProfileInt(section, "left", dialog.x());
    app.WriteProfileInt(section, "top", dialog.y());
}
