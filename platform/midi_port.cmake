# The MIDI ports go through RtMidi on the ALSA sequencer (Debian
# librtmidi-dev), in a module of their own that the program loads only when
# a sequencer is there (platform/sequencer/): a run that opens no port, such
# as a batch conversion, does not load those libraries at all. The names of
# sequencer ports are parsed alike on both sides.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
sq_shared_sources(${CMAKE_CURRENT_SOURCE_DIR}/midi_port_names.cpp)
add_library(SqMidiSequencer MODULE ${CMAKE_CURRENT_SOURCE_DIR}/sequencer/midi_sequencer.cpp)
target_include_directories(SqMidiSequencer PRIVATE ${CMAKE_SOURCE_DIR})
# The thru link joins two devices with a sequencer subscription of its own.
target_link_libraries(SqMidiSequencer PRIVATE sq_shared PkgConfig::RTMIDI PkgConfig::ALSA)
set_target_properties(SqMidiSequencer PROPERTIES
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${SONQUILL_OUT_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
add_dependencies(sq_platform SqMidiSequencer)
# The port tests also act as another sequencer client.
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE PkgConfig::RTMIDI)
endif()
