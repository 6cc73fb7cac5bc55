#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Binary data inside system-exclusive messages travel as 7-bit bytes: every
// group of 7 data bytes becomes 8, a first byte holding the top bits (bit 6
// for the first data byte down to bit 0 for the seventh) followed by the 7
// bytes with their top bit cleared; a tail of k bytes becomes k + 1.

std::vector<uint8_t> PackSevenBit(const uint8_t* data, std::size_t n);
std::vector<uint8_t> UnpackSevenBit(const uint8_t* packed, std::size_t n);
// The number of data bytes that n packed bytes hold.
std::size_t UnpackedSize(std::size_t n);
