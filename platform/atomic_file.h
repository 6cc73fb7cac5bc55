#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes a whole file so that a failure never destroys what was there: the
// bytes go to a temporary file in the target's folder (an unnamed one where
// the file system allows, else one opened exclusively under a name of its
// own), are flushed to disk, and the file is then renamed over the target
// and the folder flushed. A path that is a symbolic link saves to the file
// it names (the link stays), and a file that was there keeps its permission
// bits; a folder, device or pipe there is refused, not replaced. Leftovers
// of saves of the same name killed before their rename are removed. False,
// with errno set, the target untouched and no temporary file left, when any
// step fails.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size);

// The name the temporary file of a save of the file name `name` takes in
// process `pid` with counter `n`: ".<name>.sonquill-save-<pid>-<n>.tmp", or,
// where that would be longer than a file name may be, a short form that
// fits beside any name ".sonquill-save-<16 hex digits of name>-<pid>-<n>.tmp".
// The sweep of leftovers knows both forms.
std::string SaveTemporaryName(const std::string& name, long pid, unsigned n);

} // namespace platform
