# sq_discover_tests(<target> [WORKING_DIRECTORY <dir>] [PROPERTIES <test properties...>])
#
# Registers a GoogleTest program's tests with CTest, one CTest test per test
# suite: `Suite.*` runs the suite's tests in one process. A parameterised
# test (its suite or name holds a "/") stays a CTest test of its own, named
# as GoogleTest lists it without its note ("Prefix/Suite.Case/Param"), as
# those are the long cases (every screen, language and chip mode) that the
# cost list orders and that one slow case should not hold up.
#
# Why not a process per test: a start of a test program built with the
# sanitizers costs about half a CPU second (registering the globals of a
# large program, mapping its shadow memory, the leak check at exit), more
# than most tests themselves; two thousand starts were a third of the test
# phase on two cores. A suite shares its fixture and its kind of state, and
# a test that leaves state behind for the next one of its suite fails here
# as it does in the one-process run of app_tests.
#
# The list is taken when CTest runs (as GoogleTest's own discovery does in
# PRE_TEST mode), so a test added to a program needs no new CMake run.
function(sq_discover_tests target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # The properties go to the run as one bracket argument each, so that a
  # value holding ";" (an environment list) stays whole.
  set(props "")
  foreach(p IN LISTS ARG_PROPERTIES)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  file(GENERATE OUTPUT "${include_file}" CONTENT
"include([==[${SQ_TEST_DISCOVERY_IMPL}]==])
sq_discover_tests_impl([==[$<TARGET_FILE:${target}>]==] [==[${ctest_file}]==] [==[${ARG_WORKING_DIRECTORY}]==] [==[${target}]==]${props})
include([==[${ctest_file}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

set(SQ_TEST_DISCOVERY_IMPL "${CMAKE_CURRENT_LIST_DIR}/SqTestDiscoveryImpl.cmake" CACHE INTERNAL "")
