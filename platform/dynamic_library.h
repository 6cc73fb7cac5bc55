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

// Loads a shared library by name from the program's folder (an absolute
// path is loaded as given). Null when it is absent or cannot be loaded;
// never throws.
void* LoadLibrary(const std::string& name);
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
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const { return GetProcAddress(m_handle, name); }
    template <class F>
    F Function(const char* name) const { return reinterpret_cast<F>(Symbol(name)); }

private:
    void* m_handle = nullptr;
};

} // namespace platform
