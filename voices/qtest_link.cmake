# The voice dialog tests type and click with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET voices_tests)
  target_link_libraries(voices_tests PRIVATE Qt6::Test)
endif()
