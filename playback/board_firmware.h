#pragma once
#include <cstddef>
#include <cstdint>

// The evaluation board's firmware image, built into the program as plain
// bytes (so that a run without a window reads it without any toolkit).
struct BoardFirmwareImage {
    const std::uint8_t* data;
    std::size_t size;
};
BoardFirmwareImage BuiltInBoardFirmware();
