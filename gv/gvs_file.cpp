/*
 * Recognises, loads and saves script files; a save is built in a temporary file and renamed over
 * the target once complete.
 */
#include "gv/gvs_file.h"

#include "platform/file_bytes.h"

#include <cstdio>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

bool HasGvsExtension(const std::string& path)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".gvs") == 0;
}

bool ReadGvsFile(const std::string& path, std::string& text)
{
    return platform::ReadFileText(path, text);
}

bool WriteGvsFile(const std::string& path, const std::string& text)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // The temporary file is private; give the result the mode a plain create
    // would (or the replaced file's).
    struct stat existing;
    mode_t mode;
    if (stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is cleared and put straight back; a mask of
        // 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename puts it under the target's name. ok stands last so
    // that fsync and close run even after a failed write.
    ok = (fsync(fd) == 0) && ok;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
