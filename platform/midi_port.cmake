# The MIDI ports go through RtMidi on the ALSA sequencer (Debian
# librtmidi-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
target_link_libraries(sq_platform PRIVATE PkgConfig::RTMIDI)
# The port tests also act as another sequencer client.
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE PkgConfig::RTMIDI)
endif()
# The thru link joins two devices with a sequencer subscription of its own.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
target_link_libraries(sq_platform PRIVATE PkgConfig::ALSA)
