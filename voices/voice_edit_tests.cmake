# The voice editor tests drive the main frame's engine over the fake chip
# emulator libraries of the playback tests.
if(TARGET voices_tests AND TARGET fake_engine_zr5)
  target_compile_definitions(voices_tests PRIVATE SQ_FAKE_ENGINE_DIR="${CMAKE_BINARY_DIR}/tests/fake_engine")
  add_dependencies(voices_tests fake_engine_zr5 fake_engine_kaleo)
endif()

# They type and click with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET voices_tests)
  target_link_libraries(voices_tests PRIVATE Qt6::Test)
endif()
