# The song checker's stand-in (built by formats/), for the enable rule of
# the Crestcheck command.
if(TARGET app_tests AND TARGET fake_song_checker_zr5)
  target_compile_definitions(app_tests PRIVATE SQ_FAKE_OUTSIDE_DIR="${CMAKE_BINARY_DIR}/tests/fake_outside_libraries/")
  add_dependencies(app_tests fake_song_checker_zr5)
endif()
