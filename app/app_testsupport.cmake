# What the tests of the window layers above app/ share with app's own tests:
# the one QApplication of a test run and the headers of app/tests/support
# (scripted answerer, start-up fixture).
if(SONQUILL_TESTS)
  add_library(sq_app_testsupport INTERFACE)
  target_sources(sq_app_testsupport INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/qt_environment.cpp)
  target_link_libraries(sq_app_testsupport INTERFACE sq_app)
endif()
