# app_tests once more as one process, all its tests in a row. CTest starts a
# process per test, so state a test leaves behind in the process (Qt's quit
# mark, a value the frame and the engine share, a service pointer, a
# profile) never reaches the next test there; here it does, and shows as a
# later test's failure. Only the largest test program runs so: its tests
# start the whole application. The ledger and the start-failure walk are
# left out: they run the built programs in processes of their own and hold
# no state of this one, and would double the longest two minutes of the
# run. So are the MIDI ports' module cases: the module is loaded, or found
# wanting, once in a process, as the loader keeps it, and each case starts
# from another program folder. It takes about 50 s, most of it waiting on timers and plays, and
# starts first by its cost in .ci/test-costs. By hand:
# build-asan/tests/app_tests, run in app/tests with the environment below.
if(TARGET app_tests)
  add_test(NAME app_tests_as_one_process
    COMMAND app_tests --gtest_also_run_disabled_tests "--gtest_filter=-ChipModes/LedgerTest.*:StartFailureTest.*:ByModuleAndMachine/StartupMidiModuleTest.*"
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set_tests_properties(app_tests_as_one_process PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SONQUILL_BIN_DIR=${SONQUILL_OUT_DIR}")
endif()
