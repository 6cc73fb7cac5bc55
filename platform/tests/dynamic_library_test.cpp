#include "platform/dynamic_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// Why a library did not load, sorted from the file itself and the loader's
// text, so that the program can say it in its own words: the file when it
// cannot be read, no library when its head is no shared object of this
// machine (the loader is not asked), else what the loader's text is about:
// a library it needs (missing, or without a version the file needs), a
// symbol the file needs, or else the file itself (its name taken out).
TEST(DynamicLibrary, LoadFailuresAreSortedForTheProgramToSay)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("sq_library_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "a-folder.so");
    // The running program's own head, made that of a shared object: the
    // head of a library of this machine.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::string head(64, '\0');
    ASSERT_TRUE(self.read(head.data(), 64));
    const bool lsbFirst = head[5] == 1;
    head[lsbFirst ? 16 : 17] = 3;
    head[lsbFirst ? 17 : 16] = 0;
    std::string otherMachine = head;
    otherMachine[lsbFirst ? 18 : 19] ^= 0x40;
    std::string otherClass = head;
    otherClass[4] = head[4] == 2 ? 1 : 2;
    std::string program = head;
    program[lsbFirst ? 16 : 17] = 2; // an executable
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream((folder / name).string(), std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // A library of this machine: the program's MIDI ports' module.
    std::ifstream module(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/SqMidiSequencer.so", std::ios::binary);
    ASSERT_TRUE(module.good());
    const std::string library =
        write("library.so", std::string(std::istreambuf_iterator<char>(module), std::istreambuf_iterator<char>()));
    using Failure = platform::LibraryFailure;
    const struct {
        const char* what;
        std::string file, loaderText;
        Failure::Kind kind;
        std::string detail;
    } cases[] = {
        {"missing", (folder / "missing.so").string(), "", Failure::kFile, ""},
        {"a folder", (folder / "a-folder.so").string(), "", Failure::kFile, ""},
        {"empty", write("empty.so", ""), "", Failure::kNotLibrary, ""},
        {"text", write("text.so", "not a library, but longer than an ELF head"), "", Failure::kNotLibrary, ""},
        {"another machine", write("machine.so", otherMachine), "", Failure::kNotLibrary, ""},
        {"another class", write("class.so", otherClass), "", Failure::kNotLibrary, ""},
        {"a program", write("program.so", program), "", Failure::kNotLibrary, ""},
        {"a library it needs", library, "libq.so.6: cannot open shared object file: No such file or directory",
         Failure::kNeedsLibrary, "libq.so.6"},
        {"a library it needs without a version", library,
         "/lib/libq.so.6: version `Q_2.99' not found (required by " + library + ")", Failure::kNeedsVersion,
         "/lib/libq.so.6"},
        {"a symbol it needs", library, library + ": undefined symbol: Missing", Failure::kNeedsSymbol, "Missing"},
        {"a versioned symbol it needs", library, library + ": undefined symbol: Missing, version Q_2.99",
         Failure::kNeedsSymbol, "Missing"},
        {"its own fault", library, library + ": cannot enable executable stack as shared object requires: Invalid argument",
         Failure::kLoader, "cannot enable executable stack as shared object requires: Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Failure failure = platform::LibraryLoadFailure(c.file, c.loaderText);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.detail, c.detail);
        EXPECT_EQ(failure.version, c.kind == Failure::kNeedsVersion ? "Q_2.99" : "");
    }
    // Through the loader: the text file is no library, and a file that is
    // not there is said as such.
    Failure failure;
    EXPECT_EQ(platform::LoadLibrary(folder.string() + "/text.so", failure), nullptr);
    EXPECT_EQ(failure.kind, Failure::kNotLibrary);
    EXPECT_EQ(platform::LoadLibrary(folder.string() + "/missing.so", failure), nullptr);
    EXPECT_EQ(failure.kind, Failure::kFile);
    fs::remove_all(folder);
}
