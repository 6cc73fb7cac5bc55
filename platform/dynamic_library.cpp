#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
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

void* LoadLibrary(const std::string& name)
{
    if (name.empty()) return nullptr;
    std::string file = LibraryFileName(name);
    if (file.front() != '/') file = ProgramDirectory() + file;
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
