#pragma once
// How a test names a chip mode or a contents class in its messages
// (SCOPED_TRACE, a failed EXPECT_EQ, a test's parameter): by its number, as
// the profile and the initialisation file write it. The tests' support
// headers (fake_app_services.h, app_test_support.h) include it, so that
// every test file prints a mode alike: gtest chooses its printer per file.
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
