#pragma once
#include <string>

// One running copy of the program per lock file. The lock is an advisory
// lock on the file, which the system drops when the holding process ends in
// any way, so a lock file left behind by a crashed copy never blocks the
// next start.
class CSingleInstanceLock {
public:
    CSingleInstanceLock() = default;
    ~CSingleInstanceLock() { Release(); }
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // Takes the lock of the file (created, with its folders, when missing);
    // false when another process holds it. A folder that cannot be written
    // gives no lock and true: a missing single-instance check must not keep
    // the program from starting.
    bool Acquire(const std::string& path);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
