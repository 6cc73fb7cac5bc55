#pragma once
// How a test names a chip mode or a contents class in its messages
// (SCOPED_TRACE, a failed EXPECT_EQ): by its number, as the profile and the
// initialisation file write it.
#include "core/services/modes.h"

#include <ostream>

inline std::ostream& operator<<(std::ostream& out, ChipMode mode)
{
    return out << "chip mode " << chip::NumberOf(mode);
}

inline std::ostream& operator<<(std::ostream& out, ContentsClass contentsClass)
{
    return out << "contents class " << contents::NumberOf(contentsClass);
}
