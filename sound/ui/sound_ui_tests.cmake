# The map window's tests click and type with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET sound_ui_tests)
  target_link_libraries(sound_ui_tests PRIVATE Qt6::Test)
endif()
