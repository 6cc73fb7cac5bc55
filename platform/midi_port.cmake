# The MIDI ports go through RtMidi on the ALSA sequencer (Debian
# librtmidi-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
target_link_libraries(sq_platform PRIVATE PkgConfig::RTMIDI)
# The port tests also act as another sequencer client.
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE PkgConfig::RTMIDI)
endif()
