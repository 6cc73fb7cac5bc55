#pragma once
// Drives the fake emulator libraries of the test tree: points the library
// search at their folder and reaches the fake's own controls.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

// Makes the devices load libraries from a folder for the lifetime of the
// object.
class ScopedLibraryFolder {
public:
    explicit ScopedLibraryFolder(const std::string& folder)
    {
        if (const char* old = std::getenv("SONQUILL_BIN_DIR")) m_old = old, m_hadOld = true;
        setenv("SONQUILL_BIN_DIR", folder.c_str(), 1);
    }
    ~ScopedLibraryFolder()
    {
        if (m_hadOld)
            setenv("SONQUILL_BIN_DIR", m_old.c_str(), 1);
        else
            unsetenv("SONQUILL_BIN_DIR");
    }
    ScopedLibraryFolder(const ScopedLibraryFolder&) = delete;
    ScopedLibraryFolder& operator=(const ScopedLibraryFolder&) = delete;

private:
    std::string m_old;
    bool m_hadOld = false;
};

inline std::string FakeEngineFolder() { return SQ_FAKE_ENGINE_DIR; }

// One fake library, held open by the test so that its record survives the
// devices loading and freeing it.
class FakeEngine {
public:
    explicit FakeEngine(const std::string& file, const std::string& folder = FakeEngineFolder())
        : m_lib(folder + "/" + file)
    {
        Reset();
    }
    bool IsOpen() const { return m_lib.IsOpen(); }

    void Reset() { Fn<void (*)()>("FakeEngine_Reset")(); }
    void ClearLog() { Fn<void (*)()>("FakeEngine_ClearLog")(); }
    // The calls recorded since the last reset, one "Entry(arguments)" each.
    std::vector<std::string> Log()
    {
        const auto log = Fn<int32_t (*)(char*, int32_t)>("FakeEngine_Log");
        std::string text(std::size_t(log(nullptr, 0)) + 1, '\0');
        log(text.data(), int32_t(text.size()));
        text.resize(text.size() - 1);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The recorded calls of one entry.
    std::vector<std::string> Calls(const std::string& entry)
    {
        std::vector<std::string> out;
        for (const std::string& line : Log())
            if (line.compare(0, entry.size() + 1, entry + "(") == 0) out.push_back(line);
        return out;
    }
    void SetResult(const char* entry, int32_t value) { Fn<void (*)(const char*, int32_t)>("FakeEngine_SetResult")(entry, value); }
    void SetStatus(int32_t status) { Fn<void (*)(int32_t)>("FakeEngine_SetStatus")(status); }
    void SetTunletStatus(int32_t slot, int32_t status)
    {
        Fn<void (*)(int32_t, int32_t)>("FakeEngine_SetTunletStatus")(slot, status);
    }
    void SetLength(int32_t length) { Fn<void (*)(int32_t)>("FakeEngine_SetLength")(length); }
    void* LastLoadParam() { return Fn<void* (*)()>("FakeEngine_LastLoadParam")(); }
    int32_t FireEnd(int32_t value) { return Fn<int32_t (*)(int32_t)>("FakeEngine_FireEnd")(value); }
    int32_t FireTunletEvent(int32_t slot, int32_t code)
    {
        return Fn<int32_t (*)(int32_t, int32_t)>("FakeEngine_FireTunletEvent")(slot, code);
    }

private:
    template <class F>
    F Fn(const char* name) const
    {
        F f = m_lib.Function<F>(name);
        if (!f) std::abort();
        return f;
    }
    platform::DynamicLibrary m_lib;
};
