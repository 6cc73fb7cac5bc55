#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads a whole file into `bytes`. False when the file cannot be opened or
// read, or its bytes cannot be held.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

} // namespace platform
