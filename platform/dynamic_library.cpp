#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

std::string ProgramDirectory()
{
    if (const char* dir = std::getenv("SONQUILL_BIN_DIR"); dir && *dir) {
        std::string d(dir);
        if (d.back() != '/') d += '/';
        return d;
    }
    // The running program's file does not move: it is looked up once (a
    // batch conversion asks for every library it opens).
    static const std::string executableDir = [] {
        std::vector<char> buf(4096);
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0) return std::string("./");
        std::string exe(buf.data(), static_cast<size_t>(n));
        const auto slash = exe.find_last_of('/');
        return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    }();
    return executableDir;
}

std::string LibraryFileName(const std::string& name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".so";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "dll") return name.substr(0, dot) + ".so";
    return name;
}

namespace {

std::string LibraryPath(const std::string& name)
{
    std::string file = LibraryFileName(name);
    if (file.front() != '/') file = ProgramDirectory() + file;
    return file;
}

// The first bytes of an ELF file that say what it is: its identification,
// its kind and its machine. False when fewer can be read.
constexpr std::size_t kElfHeadBytes = 20;
bool ReadElfHead(const char* path, unsigned char (&head)[kElfHeadBytes])
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t got = 0;
    while (got < kElfHeadBytes) {
        const ssize_t n = ::read(fd, head + got, kElfHeadBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return got == kElfHeadBytes;
}

unsigned HalfWord(const unsigned char (&head)[kElfHeadBytes], std::size_t at)
{
    // The file's byte order, which its identification gives (1: least
    // significant byte first).
    return head[5] == 1 ? head[at] | unsigned(head[at + 1]) << 8 : unsigned(head[at]) << 8 | head[at + 1];
}

} // namespace

void* LoadLibrary(const std::string& name)
{
    if (name.empty()) return nullptr;
    return dlopen(LibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LoadLibrary(const std::string& name, LibraryFailure& failure)
{
    failure = {};
    if (name.empty()) {
        failure.kind = LibraryFailure::kFile;
        return nullptr;
    }
    const std::string file = LibraryPath(name);
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        failure = LibraryLoadFailure(file, text ? text : "");
    }
    return library;
}

LibraryFailure LibraryLoadFailure(const std::string& file, const std::string& loaderText)
{
    LibraryFailure failure;
    unsigned char head[kElfHeadBytes] = {};
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(file.c_str(), R_OK) != 0) {
        failure.kind = LibraryFailure::kFile;
        return failure;
    }
    // A library of this system is an ELF shared object of the class, byte
    // order and machine of the running program itself.
    unsigned char own[kElfHeadBytes] = {};
    const bool ownRead = ReadElfHead("/proc/self/exe", own);
    constexpr unsigned kSharedObject = 3; // ET_DYN
    if (!ReadElfHead(file.c_str(), head) || std::memcmp(head, "\x7f" "ELF", 4) != 0 ||
        (ownRead && (head[4] != own[4] || head[5] != own[5] || HalfWord(head, 18) != HalfWord(own, 18))) ||
        HalfWord(head, 16) != kSharedObject) {
        failure.kind = LibraryFailure::kNotLibrary;
        return failure;
    }
    // The loader's text is "<object>: <what>": about the file itself, or
    // about a library it needs.
    const std::string prefix = file + ": ";
    if (loaderText.compare(0, prefix.size(), prefix) == 0) {
        failure.kind = LibraryFailure::kLoader;
        failure.detail = loaderText.substr(prefix.size());
        return failure;
    }
    if (const std::size_t colon = loaderText.find(": "); colon != std::string::npos && colon > 0) {
        failure.kind = LibraryFailure::kNeedsLibrary;
        failure.detail = loaderText.substr(0, colon);
        return failure;
    }
    failure.kind = LibraryFailure::kLoader;
    failure.detail = loaderText;
    return failure;
}

void* GetProcAddress(void* library, const char* symbol)
{
    if (!library || !symbol) return nullptr;
    return dlsym(library, symbol);
}

void FreeLibrary(void* library)
{
    if (library) dlclose(library);
}

bool DynamicLibrary::Open(const std::string& name)
{
    Close();
    m_handle = LoadLibrary(name);
    return m_handle != nullptr;
}

void DynamicLibrary::Close()
{
    FreeLibrary(m_handle);
    m_handle = nullptr;
}

} // namespace platform
