#pragma once
#include <climits>
#include <cstddef>
#include <string>

namespace platform {

// Longest full path the document model accepts: the system's own limit
// (PATH_MAX bytes including the terminator), so that every path the system
// can open is taken, and none is cut short.
constexpr std::size_t kMaxPath = PATH_MAX;

// Resolves a path to an absolute, lexically normalised one without requiring
// the file to exist (a file about to be written has no real path yet).
// Returns false, leaving `out` untouched, for an empty path or when the result
// would not fit kMaxPath.
bool GetFullPathName(const std::string& path, std::string& out);

// The folder part of a path including its trailing '/', or "" when none.
std::string FolderOf(const std::string& path);

// The file name part of a path (after the last '/').
std::string FileNameOf(const std::string& path);

// The extension without the dot, as written ("" when none).
std::string ExtensionOf(const std::string& path);

// Whether two paths name one existing file (the same device and inode), also
// through symbolic or hard links. False when either does not exist.
bool IsSameFile(const std::string& a, const std::string& b);

} // namespace platform
