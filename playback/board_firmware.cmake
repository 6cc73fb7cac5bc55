# The evaluation board's firmware image as a byte array of a generated
# source, compiled into sq_playback (BuiltInBoardFirmware).
set(_sq_fw_bin ${CMAKE_SOURCE_DIR}/resources/firmware/zr5_firmware.bin)
set(_sq_fw_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/board_firmware_image.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sq_fw_bin})
file(READ ${_sq_fw_bin} _sq_fw_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _sq_fw_bytes "${_sq_fw_hex}")
file(SIZE ${_sq_fw_bin} _sq_fw_size)
file(CONFIGURE OUTPUT ${_sq_fw_cpp} CONTENT
"// Generated from resources/firmware/zr5_firmware.bin at configure time.
#include \"playback/board_firmware.h\"

namespace {
const std::uint8_t kImage[] = {${_sq_fw_bytes}};
}

BoardFirmwareImage BuiltInBoardFirmware()
{
    static_assert(sizeof(kImage) == ${_sq_fw_size});
    return {kImage, sizeof(kImage)};
}
")
target_sources(sq_playback PRIVATE ${_sq_fw_cpp})
