# The voice-check dialog's tests run the fake song checker that the formats
# layer builds under the checker's names (formats/fake_outside_libraries.cmake).
if(TARGET app_tests AND TARGET fake_song_checker_zr5)
  add_dependencies(app_tests fake_song_checker fake_song_checker_zr5)
  target_compile_definitions(app_tests PRIVATE SQ_FAKE_OUTSIDE_DIR="${CMAKE_BINARY_DIR}/tests/fake_outside_libraries/")
  target_include_directories(app_tests PRIVATE ${CMAKE_SOURCE_DIR}/formats/tests/fake_converter)
endif()
