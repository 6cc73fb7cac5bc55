#include "platform/library_file.h"

#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Failure = platform::LibraryFailure;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A little-endian or big-endian number of `bytes` bytes at `at`, in the
// byte order the ELF identification gives (byte 5: 1 least significant
// byte first).
std::uint64_t Number(const std::string& elf, std::size_t at, std::size_t bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<unsigned char>(elf[at + (elf[5] == 1 ? bytes - 1 - i : i)]);
    return value;
}
void SetNumber(std::string& elf, std::size_t at, std::size_t bytes, std::uint64_t value)
{
    for (std::size_t i = 0; i < bytes; ++i)
        elf[at + (elf[5] == 1 ? i : bytes - 1 - i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

} // namespace

// A library's file is judged before the loader maps it: the loader would
// map a file that holds less than its headers promise and the process
// would die of a bus error when the missing bytes were touched. Each
// damaged copy of a library of this machine (the program's MIDI ports'
// module, a 64-bit ELF file) is refused for its own reason, by the
// judgement and through LoadLibrary alike, which never hands it to the
// loader: a case the judgement let through would end this test with the
// process.
TEST(LibraryFile, DamagedLibrariesAreRefusedBeforeTheLoaderMapsThem)
{
    const std::string library = ReadWhole(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/SqMidiSequencer.so");
    ASSERT_GT(library.size(), 20000u);
    ASSERT_EQ(library.substr(0, 5), "\x7f" "ELF\x02");
    const std::size_t programTable = Number(library, 32, 8);
    const std::size_t programs = Number(library, 56, 2);
    // The file offset and size of the first loadable segment that holds
    // bytes beyond the headers, and of the dynamic segment.
    std::size_t loadEntry = 0, dynamicEntry = 0;
    for (std::size_t i = 0; i < programs; ++i) {
        const std::size_t entry = programTable + i * 56;
        const std::uint64_t type = Number(library, entry, 4);
        if (type == 1 && loadEntry == 0 && Number(library, entry + 8, 8) != 0) loadEntry = entry;
        if (type == 2) dynamicEntry = entry;
    }
    ASSERT_NE(loadEntry, 0u);
    ASSERT_NE(dynamicEntry, 0u);

    const auto changed = [&](std::size_t at, std::size_t bytes, std::uint64_t value) {
        std::string copy = library;
        SetNumber(copy, at, bytes, value);
        return copy;
    };
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // The system's shell, a position-independent program as Debian builds
    // its programs: a shared object whose dynamic flags say it is a program.
    const std::string shell = ReadWhole(fs::canonical("/bin/sh").string());
    ASSERT_EQ(Number(shell, 16, 2), 3u) << "the shell is not position-independent";

    const struct {
        const char* what;
        std::string bytes;
        Failure::Kind kind;
    } cases[] = {
        {"the whole library", library, Failure::kNone},
        {"cut inside its identification", library.substr(0, 10), Failure::kCutShort},
        {"cut inside its header", library.substr(0, 40), Failure::kCutShort},
        {"its header alone", library.substr(0, 64), Failure::kCutShort},
        {"cut inside its program headers", library.substr(0, programTable + 56 * 2 + 10), Failure::kCutShort},
        {"its first 20000 bytes", library.substr(0, 20000), Failure::kCutShort},
        {"cut inside its last loadable segment", library.substr(0, library.size() * 3 / 5), Failure::kCutShort},
        {"without its last byte", library.substr(0, library.size() - 1), Failure::kCutShort},
        {"a segment running past the end",
         changed(loadEntry + 32, 8, library.size() - Number(library, loadEntry + 8, 8) + 1), Failure::kCutShort},
        {"a segment beyond the end", changed(loadEntry + 8, 8, ~std::uint64_t(0) - 4), Failure::kCutShort},
        {"a dynamic segment past the end", changed(dynamicEntry + 8, 8, library.size()), Failure::kCutShort},
        {"more program headers than it holds", changed(56, 2, 0xffff), Failure::kCutShort},
        {"more sections than it holds", changed(60, 2, Number(library, 60, 2) + 1), Failure::kCutShort},
        {"program headers of another size", changed(54, 2, 64), Failure::kDamaged},
        {"another ELF version", changed(20, 4, 2), Failure::kDamaged},
        {"no program headers", changed(56, 2, 0), Failure::kDamaged},
        {"a program", changed(16, 2, 2), Failure::kNotLibrary},
        {"a position-independent program", shell, Failure::kNotLibrary},
        {"of another machine", changed(18, 2, Number(library, 18, 2) == 62 ? 183 : 62), Failure::kNotLibrary},
        {"random bytes", noise, Failure::kNotLibrary},
        {"empty", "", Failure::kNotLibrary},
    };
    const fs::path folder = fs::temp_directory_path() / ("sq_library_file_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "a-folder.so");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::LibraryBytesFault(c.bytes), c.kind);
        const std::string file = (folder / ("case" + std::to_string(n++) + ".so")).string();
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(platform::LibraryFileFault(file), c.kind);
        if (c.kind == Failure::kNone) continue;
        Failure failure;
        EXPECT_EQ(platform::LoadLibrary(file, failure), nullptr);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(platform::LoadLibrary(file), nullptr);
    }
    // What cannot be read is no file to judge.
    for (const char* name : {"a-folder.so", "missing.so"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::LibraryFileFault((folder / name).string()), Failure::kFile);
        Failure failure;
        EXPECT_EQ(platform::LoadLibrary((folder / name).string(), failure), nullptr);
        EXPECT_EQ(failure.kind, Failure::kFile);
    }
    fs::remove_all(folder);
}

// The judgement refuses no library the system loads: every library this
// process runs with passes it.
TEST(LibraryFile, EveryLibraryOfThisProcessPasses)
{
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // The program itself has no name here, the kernel's shared
            // object no file.
            if (info->dlpi_name && info->dlpi_name[0] == '/' && fs::is_regular_file(info->dlpi_name))
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    ASSERT_GE(loaded.size(), 3u); // at least the C and C++ libraries and the loader
    for (const std::string& library : loaded) EXPECT_EQ(platform::LibraryFileFault(library), Failure::kNone) << library;
}

// A program the system is to run in this process's place is judged as a
// library is, against what the system needs to run it: it maps a program's
// segments as the loader maps a library's, and a program cut short would
// die of a fault before any code of it ran. This test's own program (a
// position-independent one, as every program built here) and the system's
// shell are programs; a library is none.
TEST(LibraryFile, ProgramsAreJudgedBeforeTheSystemRunsThem)
{
    const std::string program = ReadWhole("/proc/self/exe");
    ASSERT_GT(program.size(), 20000u);
    ASSERT_EQ(program.substr(0, 5), "\x7f" "ELF\x02");
    const std::string library = ReadWhole(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/SqMidiSequencer.so");
    const std::size_t programTable = Number(program, 32, 8);
    const std::size_t programs = Number(program, 56, 2);
    std::size_t interpreterEntry = 0;
    for (std::size_t i = 0; i < programs; ++i)
        if (Number(program, programTable + i * 56, 4) == 3) interpreterEntry = programTable + i * 56;
    ASSERT_NE(interpreterEntry, 0u) << "the test program names no loader";
    const std::size_t interpreterAt = Number(program, interpreterEntry + 8, 8);
    const std::size_t interpreterBytes = Number(program, interpreterEntry + 32, 8);

    const auto changed = [&](std::size_t at, std::size_t bytes, std::uint64_t value) {
        std::string copy = program;
        SetNumber(copy, at, bytes, value);
        return copy;
    };
    std::string unended = program;
    unended[interpreterAt + interpreterBytes - 1] = 'x';
    std::mt19937 random(11);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    const struct {
        const char* what;
        std::string bytes;
        Failure::Kind kind;
    } cases[] = {
        {"the whole program", program, Failure::kNone},
        {"the system's shell", ReadWhole(fs::canonical("/bin/sh").string()), Failure::kNone},
        {"a fixed program", changed(16, 2, 2), Failure::kNone},
        {"its first 20000 bytes", program.substr(0, 20000), Failure::kCutShort},
        {"its first 30000 bytes", program.substr(0, 30000), Failure::kCutShort},
        {"its first 64 bytes", program.substr(0, 64), Failure::kCutShort},
        {"its headers alone", program.substr(0, programTable + programs * 56), Failure::kCutShort},
        {"without its last byte", program.substr(0, program.size() - 1), Failure::kCutShort},
        {"a loader's name past the end", changed(interpreterEntry + 8, 8, program.size()), Failure::kCutShort},
        {"a loader's name not ended", unended, Failure::kDamaged},
        {"a loader's name of one byte", changed(interpreterEntry + 32, 8, 1), Failure::kDamaged},
        {"another ELF version", changed(20, 4, 2), Failure::kDamaged},
        {"a library", library, Failure::kNotLibrary},
        {"of another machine", changed(18, 2, Number(program, 18, 2) == 62 ? 183 : 62), Failure::kNotLibrary},
        {"an object file", changed(16, 2, 1), Failure::kNotLibrary},
        {"a script", "#!/bin/sh\nexit 0\n", Failure::kNotLibrary},
        {"random bytes", noise, Failure::kNotLibrary},
        {"empty", "", Failure::kNotLibrary},
    };
    const fs::path folder = fs::temp_directory_path() / ("sq_program_file_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::ProgramBytesFault(c.bytes), c.kind);
        const std::string file = (folder / ("case" + std::to_string(n++))).string();
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(platform::ProgramFileFault(file), c.kind);
    }
    // The loader a program names, which the system runs it with.
    const std::string loader = program.substr(interpreterAt, program.find('\0', interpreterAt) - interpreterAt);
    EXPECT_TRUE(fs::exists(loader)) << loader;
    EXPECT_EQ(platform::ProgramLoader("/proc/self/exe"), loader);
    EXPECT_EQ(platform::ProgramLoader((folder / "case12").string()), "") << "a library names none";
    EXPECT_EQ(platform::ProgramFileFault((folder / "missing").string()), Failure::kFile);
    EXPECT_EQ(platform::ProgramFileFault(folder.string()), Failure::kFile);
    fs::remove_all(folder);
}
