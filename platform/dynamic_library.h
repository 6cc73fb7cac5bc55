#pragma once
#include <string>

namespace platform {

// The folder of the running program, ending with '/'. The environment
// variable SONQUILL_BIN_DIR overrides it (tests run from their own folder
// and find the program's libraries through it).
std::string ProgramDirectory();

// Maps a library name as the program names it to the file it loads:
// "X.dll" or "X.DLL" becomes "X.so", a name without an extension gets ".so".
std::string LibraryFileName(const std::string& name);
// The file a library name loads: LibraryFileName in the program's folder,
// an absolute path as given.
std::string LibraryPath(const std::string& name);

// Loads a shared library by name from the program's folder (an absolute
// path is loaded as given). Null when it is absent or cannot be loaded;
// never throws. The file is judged before the loader maps it
// (LibraryFileFault): a file that is no library of this system, or holds
// less than its headers promise, is not handed to the loader.
void* LoadLibrary(const std::string& name);

// Why a library did not serve, sorted so that the program can say it in the
// interface language: the loader's own text is the system's English and
// names the file again, which the program's message names already.
struct LibraryFailure {
    enum Kind {
        kNone,
        kFile,         // the file cannot be read (missing, a folder, unreadable)
        kNotLibrary,   // no shared library of this system: not ELF, or of
                       // another class, byte order, machine or kind, or a
                       // program
        kDamaged,      // its headers contradict themselves
        kCutShort,     // it holds less than its headers promise
        kNeedsLibrary, // a library it needs did not load: `detail` names it
        kNeedsSymbol,  // it needs the symbol `detail`, which no library
                       // it loads gives
        kNeedsVersion, // the library `detail` that it needs lacks the
                       // version `version`
        kLoader,       // another refusal of the loader: `detail` is its text,
                       // the file's name taken out
        kNoEntry,      // it loaded, but lacks the entry `detail`
        kNoResult,     // its entry gave nothing
    };
    Kind kind = kNone;
    std::string detail;
    std::string version;
};
// LoadLibrary, saying why when it gives null.
void* LoadLibrary(const std::string& name, LibraryFailure& failure);
// Why the library file `file` did not load, from the file itself
// (LibraryFileFault) and the loader's text (dlerror's) about it.
LibraryFailure LibraryLoadFailure(const std::string& file, const std::string& loaderText);
// An exported symbol of a loaded library, or null.
void* GetProcAddress(void* library, const char* symbol);
void FreeLibrary(void* library);

// Owns one loaded library for its lifetime.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const std::string& name) { Open(name); }
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool Open(const std::string& name);
    // Open, saying why when it fails.
    bool Open(const std::string& name, LibraryFailure& failure);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const { return GetProcAddress(m_handle, name); }
    template <class F>
    F Function(const char* name) const { return reinterpret_cast<F>(Symbol(name)); }

private:
    void* m_handle = nullptr;
};

} // namespace platform
