# The GV windows' tests click and type with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET gv_ui_tests)
  target_link_libraries(gv_ui_tests PRIVATE Qt6::Test)
endif()
if(TARGET gv_ui_tests AND TARGET sq_default_voices)
  add_dependencies(gv_ui_tests sq_default_voices)
endif()
