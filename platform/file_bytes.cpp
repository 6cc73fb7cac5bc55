#include "platform/file_bytes.h"

#include <fstream>
#include <iterator>
#include <new>

namespace platform {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return !file.bad();
}

} // namespace platform
