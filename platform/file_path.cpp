/*
 * Resolves, splits and compares POSIX paths. The splitting functions work on the text alone, while
 * IsSameFile asks the file system.
 */
#include "platform/file_path.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace platform {

bool GetFullPathName(const std::string& path, std::string& out)
{
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return false;
    std::string result = abs.lexically_normal().string();
    // The added 1 is the terminator: with a kMaxPath of 4096, 4095 characters still pass.
    if (result.size() + 1 > kMaxPath) return false;
    out = result;
    return true;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    // Only the file name is searched, so "/a.b/song" has no extension; ".ini" gives "ini".
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace platform
