#include "app/file_command_paths.h"

#include "platform/file_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool IsExtension(const std::string& letters, const std::string& extension)
{
    return !extension.empty() && letters.size() == extension.size() && EndsWithNoCase(letters, extension);
}

std::string FileTitleOf(const std::string& path)
{
    const std::string name = platform::FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string TailFromLastSeparator(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash);
}

std::string TunletPartPath(const std::string& path, int part)
{
    if (path.size() <= 4) return std::string();
    if (part == 1) return path;
    const std::size_t cut = path.size() - 4;
    return path.substr(0, cut) + "_" + std::to_string(part) + path.substr(cut);
}

std::string ReloadSmfPath(const std::string& path, bool tunletPartsShareSmf)
{
    if (EndsWithNoCase(path, ".mid")) return path;
    const std::size_t n = path.size();
    if (tunletPartsShareSmf && n > 6 && path[n - 6] == '_' && path[n - 5] >= '2' && path[n - 5] <= '4')
        return path.substr(0, n - 6) + ".mid";
    if (n < 3) return path;
    return path.substr(0, n - 3) + "mid";
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    const std::string name = platform::FileNameOf(path);
    if (name.empty()) return false;
    const std::string folder = platform::FolderOf(path);
    static std::atomic<unsigned> counter{0};

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + ".tmp" + std::to_string(getpid()) + "." + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    const auto* bytes = static_cast<const unsigned char*>(data);
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno != EINTR) ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
