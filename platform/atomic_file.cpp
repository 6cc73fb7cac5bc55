#include "platform/atomic_file.h"

#include "platform/file_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// The file a path names, through any symbolic links: a save replaces that
// file and leaves the links as they are. Fails (ELOOP) on a loop of links.
bool FollowLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (n <= 0 || std::size_t(n) >= sizeof buffer) {
            if (n >= 0) errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(buffer, std::size_t(n));
        target = link[0] == '/' ? link : FolderOf(target) + link;
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A temporary file's name: ".<name>.sonquill-save-<pid>-<n>.tmp", a name no
// user would give a file, so that the sweep below removes only what a save
// made. (Older versions wrote ".<name>.tmp<pid>.<n>"; a user's own file may
// have that shape, so those are left alone.) A name too long for that form
// (a file name holds 255 bytes) takes the short form
// ".sonquill-save-<hash of name>-<pid>-<n>.tmp", which fits beside any name.
constexpr const char kTempMark[] = "sonquill-save-";
constexpr const char kTempSuffix[] = ".tmp";
constexpr std::size_t kNameMax = NAME_MAX;

std::string LongTempPrefix(const std::string& name) { return "." + name + "." + kTempMark; }

// 64-bit FNV-1a of the name, in 16 hexadecimal digits.
std::string NameHash(const std::string& name)
{
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) text[std::size_t(i)] = kDigits[h & 0xF];
    return text;
}

std::string ShortTempPrefix(const std::string& name) { return std::string(".") + kTempMark + NameHash(name) + "-"; }

std::string TempName(const std::string& prefix, long pid, unsigned n)
{
    return prefix + std::to_string(pid) + "-" + std::to_string(n) + kTempSuffix;
}

// Whether every long-form name of a process's saves of `name` is a name a
// file may have (the longest counter decides).
bool LongFormFits(const std::string& name, long pid)
{
    return TempName(LongTempPrefix(name), pid, UINT_MAX).size() <= kNameMax;
}

// The process id of a temporary file name of the prefix's form; 0 for any
// other name.
long TempNameProcess(const std::string& file, const std::string& prefix)
{
    const std::size_t suffix = sizeof kTempSuffix - 1;
    if (file.size() <= prefix.size() + suffix || file.compare(0, prefix.size(), prefix) != 0 ||
        file.compare(file.size() - suffix, suffix, kTempSuffix) != 0)
        return 0;
    const std::string rest = file.substr(prefix.size(), file.size() - prefix.size() - suffix);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() || dash > 9 ||
        rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
        return 0;
    return std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
}

// A save killed before its rename (or, with an unnamed temporary file,
// between linking it and the rename) leaves its temporary name behind: the
// next save of the same name removes those of processes that are gone, when
// they are plain files of this user.
void RemoveLeftovers(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string longPrefix = LongTempPrefix(name);
    const std::string shortPrefix = ShortTempPrefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        long pid = TempNameProcess(file, longPrefix);
        if (pid == 0) pid = TempNameProcess(file, shortPrefix);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        ::unlinkat(::dirfd(dir), file.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace

std::string SaveTemporaryName(const std::string& name, long pid, unsigned n)
{
    return TempName(LongFormFits(name, pid) ? LongTempPrefix(name) : ShortTempPrefix(name), pid, n);
}

namespace {

// A free temporary name beside the target; `make` creates it (EEXIST: next).
// The long form names the target; where the folder's file system takes no
// name that long, the short form is used.
template <class Make>
bool MakeTempName(const std::string& folder, const std::string& name, std::string& temp, Make make)
{
    static std::atomic<unsigned> counter{0};
    const long pid = ::getpid();
    bool shortForm = !LongFormFits(name, pid);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + TempName(shortForm ? ShortTempPrefix(name) : LongTempPrefix(name), pid, counter++);
        if (make(temp)) return true;
        if (errno == ENAMETOOLONG && !shortForm) {
            shortForm = true;
            continue;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The folder's entry of the renamed file reaches the disk too.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes, keeps the old file's permission bits and flushes the bytes of an
// open temporary file; closes it.
bool FillAndClose(int fd, const uint8_t* data, std::size_t size, bool keepMode, mode_t mode)
{
    bool ok = WriteAll(fd, data, size);
    if (ok && keepMode && ::fchmod(fd, mode) != 0) ok = false;
    if (ok && ::fsync(fd) != 0) ok = false;
    const int saved = errno;
    if (::close(fd) != 0 && ok) return false;
    errno = saved;
    return ok;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size)
{
    if (FileNameOf(path).empty() || (size && !data)) {
        errno = EINVAL;
        return false;
    }
    std::string target;
    if (!FollowLinks(path, target)) return false;
    const std::string name = FileNameOf(target);
    const std::string folder = FolderOf(target);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A folder, a device or a pipe is never replaced by a file (a save
    // through a link to /dev/null would take the device's place).
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const bool keepMode = exists;
    const mode_t mode = old.st_mode & 07777;

    RemoveLeftovers(folder, name);
    std::string temp;
    // An unnamed file has no name to leave behind when the save is killed
    // while it writes; it gets one only for the moment before the rename.
    bool ok = false;
    const int unnamed = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        ok = WriteAll(unnamed, data, size) && (!keepMode || ::fchmod(unnamed, mode) == 0) && ::fsync(unnamed) == 0;
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        const bool named = ok && MakeTempName(folder, name, temp, [&](const std::string& t) {
                               return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, t.c_str(), AT_SYMLINK_FOLLOW) == 0;
                           });
        const int saved = errno;
        ::close(unnamed);
        errno = saved;
        if (ok && !named) {
            // Without /proc the file cannot be linked: write a named one.
            if (errno != ENOENT) return false;
            ok = false;
        } else if (!ok) {
            return false;
        }
    }
    if (!ok) {
        int fd = -1;
        if (!MakeTempName(folder, name, temp, [&](const std::string& t) {
                fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                return fd >= 0;
            }))
            return false;
        ok = FillAndClose(fd, data, size, keepMode, mode);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    SyncFolder(folder);
    return true;
}

} // namespace platform
