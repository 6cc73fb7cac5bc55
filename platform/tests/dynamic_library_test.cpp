#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

TEST(DynamicLibrary, MapsWindowsNamesToSharedObjects)
{
    struct Case { const char* name; const char* file; };
    const Case cases[] = {
        {"CnvZR5OrvaTunlet_SW.dll", "CnvZR5OrvaTunlet_SW.so"},
        {"SmfFold.DLL", "SmfFold.so"},
        {"SmfFold", "SmfFold.so"},
        {"/opt/x/lib.so", "/opt/x/lib.so"},
        {"/opt/x.y/lib", "/opt/x.y/lib.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::LibraryFileName(c.name), c.file) << c.name;
}

TEST(DynamicLibrary, AbsentLibraryOrSymbolGivesNull)
{
    platform::DynamicLibrary lib("NoSuchLibrary.dll");
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_EQ(lib.Symbol("CnvTo"), nullptr);
    EXPECT_EQ(platform::LoadLibrary(""), nullptr);
    EXPECT_EQ(platform::GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DynamicLibrary, ProgramDirectoryEndsWithASlash)
{
    const std::string dir = platform::ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
}
