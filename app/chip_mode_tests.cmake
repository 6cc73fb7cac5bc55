# The chip-mode start-up tests also run the built program over the fake
# chip emulator library of the playback tests.
if(TARGET app_tests AND TARGET fake_engine_zr5)
  target_compile_definitions(app_tests PRIVATE SQ_FAKE_ENGINE_DIR="${CMAKE_BINARY_DIR}/tests/fake_engine")
  add_dependencies(app_tests fake_engine_zr5)
endif()
