/*
 * Finds, checks and loads shared libraries through the dynamic loader, and sorts a refused load
 * into a LibraryFailure kind. A name is turned into a file name, placed in the program's folder
 * and judged by LibraryFileFault before dlopen sees it; the loader's text is parsed when dlopen
 * itself refuses. DynamicLibrary keeps the resulting handle and passes it back to the free
 * functions for lookup and release.
 */
#include "platform/dynamic_library.h"

#include "platform/library_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace platform {

std::string ProgramDirectory()
{
    // An empty variable counts as unset. The variable is read on each call, ahead of the cached
    // folder, so a later change to it still takes effect.
    if (const char* dir = std::getenv("SONQUILL_BIN_DIR"); dir && *dir) {
        std::string d(dir);
        if (d.back() != '/') d += '/';
        return d;
    }
    // The running program's file does not move: it is looked up once (a
    // batch conversion asks for every library it opens).
    static const std::string executableDir = [] {
        std::vector<char> buf(4096);
        // readlink writes no terminator, so the string is built from the returned length.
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
    // A dot before the last slash belongs to a folder: "/opt/v1.2/codec" becomes
    // "/opt/v1.2/codec.so", while "codec.dat" keeps its name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".so";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "dll") return name.substr(0, dot) + ".so";
    return name;
}

std::string LibraryPath(const std::string& name)
{
    std::string file = LibraryFileName(name);
    // front() needs a non-empty string, which holds even for an empty name, since LibraryFileName
    // turns that into ".so".
    if (file.front() != '/') file = ProgramDirectory() + file;
    return file;
}

namespace {

// Why the loader refused the library file `file`, which its judgement
// took, from the loader's text about it.
LibraryFailure LoaderTextFailure(const std::string& file, const std::string& loaderText)
{
    LibraryFailure failure;
    // The loader's text is "<object>: <what>": about the file itself, or
    // about a library it needs (which lacks a version the file needs, or
    // did not load).
    const std::string prefix = file + ": ";
    if (loaderText.compare(0, prefix.size(), prefix) == 0) {
        const std::string what = loaderText.substr(prefix.size());
        const std::string undefined = "undefined symbol: ";
        if (what.compare(0, undefined.size(), undefined) == 0) {
            // "<name>" or "<name>, version <version>".
            failure.kind = LibraryFailure::kNeedsSymbol;
            failure.detail = what.substr(undefined.size());
            // Without a version part find gives npos, and substr then keeps the whole name.
            failure.detail = failure.detail.substr(0, failure.detail.find(", version "));
            return failure;
        }
        failure.kind = LibraryFailure::kLoader;
        failure.detail = what;
        return failure;
    }
    if (const std::size_t colon = loaderText.find(": "); colon != std::string::npos && colon > 0) {
        const std::string lacks = ": version `";
        const std::size_t end = loaderText.find("' not found", colon);
        // For "libm.so.6: version `GLIBC_2.38' not found", colon is 9, the marker takes 11
        // characters and end is 30, so the version is the 10 characters from position 20.
        if (loaderText.compare(colon, lacks.size(), lacks) == 0 && end != std::string::npos) {
            failure.kind = LibraryFailure::kNeedsVersion;
            failure.detail = loaderText.substr(0, colon);
            failure.version = loaderText.substr(colon + lacks.size(), end - colon - lacks.size());
            return failure;
        }
        // Another object's name before the colon, with no version complaint after it, is taken as
        // a needed library that did not load.
        failure.kind = LibraryFailure::kNeedsLibrary;
        failure.detail = loaderText.substr(0, colon);
        return failure;
    }
    failure.kind = LibraryFailure::kLoader;
    failure.detail = loaderText;
    return failure;
}

} // namespace

LibraryFailure LibraryLoadFailure(const std::string& file, const std::string& loaderText)
{
    LibraryFailure failure;
    failure.kind = LibraryFileFault(file);
    if (failure.kind != LibraryFailure::kNone) return failure;
    return LoaderTextFailure(file, loaderText);
}

void* LoadLibrary(const std::string& name)
{
    LibraryFailure unsaid;
    return LoadLibrary(name, unsaid);
}

void* LoadLibrary(const std::string& name, LibraryFailure& failure)
{
    failure = {};
    if (name.empty()) {
        failure.kind = LibraryFailure::kFile;
        return nullptr;
    }
    const std::string file = LibraryPath(name);
    if (const LibraryFailure::Kind fault = LibraryFileFault(file); fault != LibraryFailure::kNone) {
        failure.kind = fault;
        return nullptr;
    }
    // RTLD_NOW resolves every undefined symbol here, so a missing function fails the load instead
    // of a later call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries
    // loaded afterwards.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The file was judged a moment ago: only the loader's text is left
        // to sort.
        const char* text = dlerror();
        // dlerror may give null, from which a std::string must not be built.
        failure = LoaderTextFailure(file, text ? text : "");
    }
    return library;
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
    LibraryFailure unsaid;
    return Open(name, unsaid);
}

bool DynamicLibrary::Open(const std::string& name, LibraryFailure& failure)
{
    // The old handle is released first, so a failed Open leaves the object closed, not holding the
    // previous library.
    Close();
    m_handle = LoadLibrary(name, failure);
    return m_handle != nullptr;
}

void DynamicLibrary::Close()
{
    FreeLibrary(m_handle);
    // Clearing the handle makes a second Close, or the destructor after one, do nothing.
    m_handle = nullptr;
}

} // namespace platform
