#include "platform/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {

namespace {

using Kind = LibraryFailure::Kind;

// Reads `count` bytes at `at` of the file into `to`; false when they could
// not all be read. Never asked past the file's size.
using ReadAt = std::function<bool(std::uint64_t at, std::size_t count, unsigned char* to)>;

constexpr unsigned char kMagic[] = {0x7f, 'E', 'L', 'F'};
constexpr std::size_t kIdentBytes = 16;
constexpr unsigned kExecutable = 2;   // ET_EXEC
constexpr unsigned kSharedObject = 3; // ET_DYN
constexpr std::uint32_t kLoadable = 1;    // PT_LOAD
constexpr std::uint32_t kDynamic = 2;     // PT_DYNAMIC
constexpr std::uint32_t kInterpreter = 3; // PT_INTERP
constexpr std::int64_t kFlags1 = 0x6ffffffb; // DT_FLAGS_1
constexpr std::uint64_t kFlagPie = 0x08000000; // DF_1_PIE

// Whether `count` bytes at `at` lie within a file of `size` bytes (no sum
// that could overflow).
bool Within(std::uint64_t size, std::uint64_t at, std::uint64_t count) { return at <= size && count <= size - at; }

// The numbers of an ELF file, in its byte order (1: least significant byte
// first).
struct Numbers {
    bool lsbFirst;
    std::uint64_t Read(const unsigned char* at, std::size_t bytes) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | at[lsbFirst ? bytes - 1 - i : i];
        return value;
    }
};

// The class, byte order and machine of the running program, which a
// library must share; empty when its file cannot be read (the judgement
// then takes any).
struct OwnKind {
    bool known = false;
    unsigned char elfClass = 0, order = 0;
    unsigned machine = 0;
};
const OwnKind& RunningProgramKind()
{
    static const OwnKind own = [] {
        OwnKind kind;
        unsigned char head[20] = {};
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return kind;
        const bool read = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
        ::close(fd);
        if (!read || std::memcmp(head, kMagic, sizeof kMagic) != 0) return kind;
        kind.known = true;
        kind.elfClass = head[4];
        kind.order = head[5];
        kind.machine = unsigned(Numbers{head[5] == 1}.Read(head + 18, 2));
        return kind;
    }();
    return own;
}

// What the file is to be: a library the loader maps into this process, or
// a program the system runs in its place.
enum class Role { kLibrary, kProgram };

// The judgement; a program's loader, where its headers name one, goes to
// `interpreter` (when given).
Kind JudgeImage(std::uint64_t size, const ReadAt& read, Role role, std::string* interpreter = nullptr)
{
    // The identification: the magic, the class and the byte order. A file
    // that ends inside it, as far as it goes an ELF file's, is cut short.
    unsigned char ident[kIdentBytes] = {};
    const std::size_t identBytes = std::size_t(std::min<std::uint64_t>(size, kIdentBytes));
    if (!read(0, identBytes, ident)) return Kind::kFile;
    if (size == 0 || std::memcmp(ident, kMagic, std::min(identBytes, sizeof kMagic)) != 0) return Kind::kNotLibrary;
    if (size < kIdentBytes) return Kind::kCutShort;
    const unsigned char elfClass = ident[4], order = ident[5];
    if ((elfClass != 1 && elfClass != 2) || (order != 1 && order != 2)) return Kind::kNotLibrary;
    const bool wide = elfClass == 2;
    const Numbers number{order == 1};

    // The header: its kind and machine, and where its tables lie.
    const std::size_t headerBytes = wide ? 64 : 52;
    if (size < headerBytes) return Kind::kCutShort;
    unsigned char header[64] = {};
    if (!read(0, headerBytes, header)) return Kind::kFile;
    const OwnKind& own = RunningProgramKind();
    const unsigned kind = unsigned(number.Read(header + 16, 2));
    const unsigned machine = unsigned(number.Read(header + 18, 2));
    if (own.known && (elfClass != own.elfClass || order != own.order || machine != own.machine)) return Kind::kNotLibrary;
    if (kind != kSharedObject && (role == Role::kLibrary || kind != kExecutable)) return Kind::kNotLibrary;
    const std::uint64_t programTable = wide ? number.Read(header + 32, 8) : number.Read(header + 28, 4);
    const std::uint64_t sectionTable = wide ? number.Read(header + 40, 8) : number.Read(header + 32, 4);
    const unsigned programEntryBytes = unsigned(number.Read(header + (wide ? 54 : 42), 2));
    const unsigned programCount = unsigned(number.Read(header + (wide ? 56 : 44), 2));
    const unsigned sectionEntryBytes = unsigned(number.Read(header + (wide ? 58 : 46), 2));
    const unsigned sectionCount = unsigned(number.Read(header + (wide ? 60 : 48), 2));
    const unsigned programBytes = wide ? 56 : 32;
    const unsigned sectionBytes = wide ? 64 : 40;
    if (ident[6] != 1 || number.Read(header + 20, 4) != 1 || programCount == 0 || programEntryBytes != programBytes)
        return Kind::kDamaged;
    if (!Within(size, programTable, std::uint64_t(programCount) * programBytes)) return Kind::kCutShort;

    // The section header table, where there is one. More sections than its
    // count field holds are counted in the first section's size field.
    if (sectionTable == 0) {
        if (sectionCount != 0) return Kind::kDamaged;
    } else {
        if (sectionEntryBytes != sectionBytes) return Kind::kDamaged;
        std::uint64_t sections = sectionCount;
        if (sections == 0) {
            if (!Within(size, sectionTable, sectionBytes)) return Kind::kCutShort;
            unsigned char first[64] = {};
            if (!read(sectionTable, sectionBytes, first)) return Kind::kFile;
            sections = wide ? number.Read(first + 32, 8) : number.Read(first + 20, 4);
        }
        if (sectionTable > size || sections > (size - sectionTable) / sectionBytes) return Kind::kCutShort;
    }

    // Every loadable segment's bytes, the dynamic segment's and the name of
    // the program's loader (its interpreter).
    std::vector<unsigned char> table(std::size_t(programCount) * programBytes);
    if (!read(programTable, table.size(), table.data())) return Kind::kFile;
    bool loadable = false, namesLoader = false;
    std::uint64_t dynamicAt = 0, dynamicBytes = 0;
    for (unsigned i = 0; i < programCount; ++i) {
        const unsigned char* entry = table.data() + std::size_t(i) * programBytes;
        const std::uint64_t type = number.Read(entry, 4);
        const std::uint64_t at = wide ? number.Read(entry + 8, 8) : number.Read(entry + 4, 4);
        const std::uint64_t bytes = wide ? number.Read(entry + 32, 8) : number.Read(entry + 16, 4);
        // A library's interpreter is the program's business, not the loader's.
        if (type != kLoadable && type != kDynamic && (type != kInterpreter || role != Role::kProgram)) continue;
        if (!Within(size, at, bytes)) return Kind::kCutShort;
        if (type == kLoadable) loadable = true;
        if (type == kDynamic) dynamicAt = at, dynamicBytes = bytes;
        if (type == kInterpreter && !namesLoader) {
            // Its name, ended by a zero, and no longer than a path the
            // system takes: the system refuses to run the program otherwise.
            if (bytes < 2 || bytes > 4096) return Kind::kDamaged;
            std::string name(std::size_t(bytes), '\0');
            if (!read(at, name.size(), reinterpret_cast<unsigned char*>(name.data()))) return Kind::kFile;
            if (name.back() != '\0') return Kind::kDamaged;
            namesLoader = true;
            if (interpreter) *interpreter = name.substr(0, name.find('\0'));
        }
    }
    if (!loadable) return Kind::kDamaged;

    // A position-independent program is a shared object too: its dynamic
    // flags say it is a program, which the loader will not load.
    bool pie = false;
    const std::size_t dynamicEntryBytes = wide ? 16 : 8;
    std::vector<unsigned char> entries(dynamicEntryBytes * 256);
    for (std::uint64_t done = 0; !pie && done + dynamicEntryBytes <= dynamicBytes;) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(entries.size(), dynamicBytes - done)) /
                                  dynamicEntryBytes * dynamicEntryBytes;
        if (!read(dynamicAt + done, count, entries.data())) return Kind::kFile;
        bool ended = false;
        for (std::size_t at = 0; at < count && !ended && !pie; at += dynamicEntryBytes) {
            const std::size_t half = dynamicEntryBytes / 2;
            const std::uint64_t tag = number.Read(entries.data() + at, half);
            ended = tag == 0; // DT_NULL: the end of the entries
            pie = tag == std::uint64_t(kFlags1) && (number.Read(entries.data() + at + half, half) & kFlagPie) != 0;
        }
        if (ended) break;
        done += count;
    }
    if (role == Role::kLibrary) return pie ? Kind::kNotLibrary : Kind::kNone;
    // A program the system can run: a fixed one, or a shared object that
    // says it is a program or names the loader that runs it (a library
    // does neither, and running it would fault at its first instruction).
    return kind == kExecutable || pie || namesLoader ? Kind::kNone : Kind::kNotLibrary;
}

// The judgement of the file `file`, read where it lies.
Kind JudgeFile(const std::string& file, Role role, std::string* interpreter = nullptr)
{
    // Without waiting for a writer, should the name be a pipe's.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Kind::kFile;
    struct stat status {};
    Kind kind = Kind::kFile;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        kind = JudgeImage(
            std::uint64_t(status.st_size),
            [fd](std::uint64_t at, std::size_t count, unsigned char* to) {
                std::size_t got = 0;
                while (got < count) {
                    const ssize_t n = ::pread(fd, to + got, count - got, off_t(at + got));
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) return false;
                    got += std::size_t(n);
                }
                return true;
            },
            role, interpreter);
    }
    ::close(fd);
    return kind;
}

Kind JudgeBytes(std::string_view bytes, Role role)
{
    return JudgeImage(
        bytes.size(),
        [bytes](std::uint64_t at, std::size_t count, unsigned char* to) {
            if (!Within(bytes.size(), at, count)) return false;
            if (count != 0) std::memcpy(to, bytes.data() + at, count);
            return true;
        },
        role);
}

} // namespace

LibraryFailure::Kind LibraryFileFault(const std::string& file)
{
    return JudgeFile(file, Role::kLibrary);
}

LibraryFailure::Kind LibraryBytesFault(std::string_view bytes)
{
    return JudgeBytes(bytes, Role::kLibrary);
}

LibraryFailure::Kind ProgramFileFault(const std::string& file)
{
    return JudgeFile(file, Role::kProgram);
}

std::string ProgramLoader(const std::string& file)
{
    std::string interpreter;
    JudgeFile(file, Role::kProgram, &interpreter);
    return interpreter;
}

LibraryFailure::Kind ProgramBytesFault(std::string_view bytes)
{
    return JudgeBytes(bytes, Role::kProgram);
}

} // namespace platform
