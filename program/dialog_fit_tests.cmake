# The guard over the dialogs (program/tests/screen/): a test program of its
# own, whose QApplication is made on an offscreen screen of the size each
# test asks for (program_tests run on the offscreen platform's default
# screen). It starts the program as it ships.
if(SONQUILL_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  sq_add_tests(dialog_fit_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/dialog_fit_guard_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/screen_application.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/work_area_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/dialog_reopen_test.cpp
    LIBS sq_program sq_core_testsupport Qt6::Widgets Qt6::Test
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    LABELS window)
  sq_link_voice_lookup_exports(dialog_fit_tests)
  target_compile_definitions(dialog_fit_tests PRIVATE SQ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples/")
  # The program it starts loads the default voices and reads songs through
  # the converter libraries.
  add_dependencies(dialog_fit_tests sonquill sq_default_voices sq_converter_libraries)
endif()
