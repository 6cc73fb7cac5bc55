# The GV windows' tests click and type with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET gv_ui_tests)
  target_link_libraries(gv_ui_tests PRIVATE Qt6::Test)
endif()
# The program they start loads the default voice files and the converter
# libraries.
if(TARGET gv_ui_tests AND TARGET sq_default_voices)
  add_dependencies(gv_ui_tests sq_default_voices sq_converter_libraries)
endif()
# The GV-Script Edit dialog's player runs over the fake chip emulator.
if(TARGET gv_ui_tests AND TARGET fake_engine_zr5)
  target_compile_definitions(gv_ui_tests PRIVATE SQ_FAKE_ENGINE_DIR="${CMAKE_BINARY_DIR}/tests/fake_engine")
  add_dependencies(gv_ui_tests fake_engine_zr5 fake_engine_kaleo)
endif()
