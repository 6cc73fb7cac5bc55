# app_tests once more as one process, all its tests in a row. CTest starts a
# process per test, so state a test leaves behind in the process (Qt's quit
# mark, a value the frame and the engine share, a service pointer, a
# profile) never reaches the next test there; here it does, and shows as a
# later test's failure. Only the largest test program runs so: its tests
# start the whole application. It takes about 45 s, most of it waiting on
# timers and plays (about 30 s of one core's work), and starts first by its
# cost in .ci/test-costs. By hand: build-asan/tests/app_tests, run in
# app/tests with the environment below.
if(TARGET app_tests)
  add_test(NAME app_tests_as_one_process COMMAND app_tests --gtest_also_run_disabled_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set_tests_properties(app_tests_as_one_process PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SONQUILL_BIN_DIR=${SONQUILL_OUT_DIR}")
endif()
