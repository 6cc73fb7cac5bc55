# The widget tests of app/ type and click with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE Qt6::Test)
endif()
