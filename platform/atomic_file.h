#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes a whole file so that a failure never destroys what was there: the
// bytes go to a fresh temporary file in the target's folder (opened
// exclusively under a name of its own), are flushed to disk, and the file is
// then renamed over the target. False, with the target untouched and no
// temporary file left, when any step fails.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size);

} // namespace platform
