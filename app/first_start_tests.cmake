# The first start on a screen of a given size: a test program of its own,
# whose one QApplication is made on a 1600x1000 offscreen screen (app_tests
# run on the offscreen platform's default screen).
if(SONQUILL_TESTS)
  sq_add_tests(first_start_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/first_start_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/screen_environment.cpp
    LIBS sq_app sq_core_testsupport
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # The program it starts loads the default voice files and probes the
  # converter libraries.
  add_dependencies(first_start_tests sq_default_voices sq_converter_libraries)
endif()
