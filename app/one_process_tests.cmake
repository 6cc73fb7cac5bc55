# app_tests once more as one process, all its tests in a row. CTest starts a
# process per test, so state a test leaves behind in the process (Qt's quit
# mark, a value the frame and the engine share, a service pointer, a
# profile) never reaches the next test there; here it does, and shows as a
# later test's failure. Only the largest test program runs so: its tests
# start the whole application. The suites whose every test runs the built
# programs in processes of their own (the ledger, the start-failure walk,
# the batch runs of songs and of the command line, and the lines and files
# they write) are left out: they hold no state of this process, and ran
# here again at two thirds of this run's processor time (most of it the
# sanitizer build's starts of the program). So are the MIDI ports' module
# cases: the module is loaded, or found wanting, once in a process, as the
# loader keeps it, and each case starts from another program folder. Most
# of what is left waits on timers and plays; it starts first by its cost in
# .ci/test-costs. By hand: build-asan/tests/app_tests, run in app/tests with
# the environment below.
set(SQ_APP_TESTS_IN_PROCESSES_OF_THEIR_OWN
  ChipModes/LedgerTest LedgerLines StartFailureTest ByModuleAndMachine/StartupMidiModuleTest
  BatchProgramTest BatchSongTest BatchRunLanguage BatchProfileTest NothingLostTest SongSaveBatchTest
  SongMessageTexts ChannelMessagesLeftOut Zr12FilesLeftOut Zr1RoundTripTest ConverterLibraryBatch)
list(TRANSFORM SQ_APP_TESTS_IN_PROCESSES_OF_THEIR_OWN APPEND ".*")
list(JOIN SQ_APP_TESTS_IN_PROCESSES_OF_THEIR_OWN ":" SQ_APP_TESTS_LEFT_OUT)
if(TARGET app_tests)
  add_test(NAME app_tests_as_one_process
    COMMAND app_tests --gtest_also_run_disabled_tests "--gtest_filter=-${SQ_APP_TESTS_LEFT_OUT}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set_tests_properties(app_tests_as_one_process PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SONQUILL_BIN_DIR=${SONQUILL_OUT_DIR}")
endif()
