# A later start on a smaller screen than the profile was kept on
# (program/tests/smaller_screen/): a test program of its own, whose
# QApplication is made on an offscreen screen of the size each test asks
# for. It starts the program as it ships.
if(SONQUILL_TESTS)
  sq_add_tests(smaller_screen_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/smaller_screen/smaller_screen_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/screen_application.cpp
    LIBS sq_program sq_core_testsupport Qt6::Widgets
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    LABELS window)
  sq_link_voice_lookup_exports(smaller_screen_tests)
  # The program it starts loads the default voices and probes the converter
  # libraries.
  add_dependencies(smaller_screen_tests sonquill sq_default_voices sq_converter_libraries)
endif()
