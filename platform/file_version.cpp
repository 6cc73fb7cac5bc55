/*
 * Loads a library just long enough to copy its four version words, which must happen before the
 * handle is closed on return.
 */
#include "platform/file_version.h"

#include "platform/dynamic_library.h"

#include <cstring>

namespace platform {

bool ReadFileVersion(const std::string& path, std::array<uint16_t, 4>& version)
{
    DynamicLibrary library(path);
    if (!library.IsOpen()) return false;
    const void* words = library.Symbol(kFileVersionSymbol);
    if (!words) return false;
    std::memcpy(version.data(), words, sizeof(uint16_t) * version.size());
    return true;
}

} // namespace platform
