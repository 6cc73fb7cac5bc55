#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace platform {

// The exported data symbol in which each of our shared libraries carries its
// file version: four 16-bit words, major, minor, build, revision.
inline constexpr const char* kFileVersionSymbol = "SqFileVersion";

// Reads the file version of a shared library (a path, or a library name
// found as platform::LoadLibrary finds it). False when the file cannot be
// loaded or carries no version.
bool ReadFileVersion(const std::string& path, std::array<uint16_t, 4>& version);

} // namespace platform
