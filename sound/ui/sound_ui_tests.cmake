# The map window's tests click and type with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET sound_ui_tests)
  target_link_libraries(sound_ui_tests PRIVATE Qt6::Test)
endif()
# The program they start loads the default voice files and the converter
# libraries.
if(TARGET sound_ui_tests AND TARGET sq_default_voices)
  add_dependencies(sound_ui_tests sq_default_voices sq_converter_libraries)
endif()
