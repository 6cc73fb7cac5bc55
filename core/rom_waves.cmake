# The ROM waves: a small generator synthesises them and writes a source file
# of byte arrays that the core library compiles in.
add_executable(sq_rom_wave_gen
  ${CMAKE_SOURCE_DIR}/tools/rom_wave_gen/rom_wave_gen.cpp
  ${CMAKE_SOURCE_DIR}/sound/adpcm.cpp)
target_include_directories(sq_rom_wave_gen PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(sq_rom_wave_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/rom_waves_data.cpp
  COMMAND sq_rom_wave_gen ${CMAKE_CURRENT_BINARY_DIR}/rom_waves_data.cpp
  DEPENDS sq_rom_wave_gen
  COMMENT "Synthesising the ROM waves"
  VERBATIM)
target_sources(sq_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/rom_waves_data.cpp)
