# sq_add_tests(<name> SOURCES <files...> LIBS <targets...> [WORKING_DIRECTORY <dir>])
# One GoogleTest executable per folder, registered with CTest. The tests run
# in the folder's tests/ unless another existing folder is named.
function(sq_add_tests name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    # One variable per property: the discovery script splits a list value
    # into separate property arguments, which dropped the second variable.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "SONQUILL_BIN_DIR=set:${SONQUILL_OUT_DIR}")
endfunction()

# sq_add_fuzz_harness(<name> SOURCES <files...> LIBS <targets...> SEEDS <dir>)
# A reader harness exports LLVMFuzzerTestOneInput. Under clang with
# -fsanitize=fuzzer it can be fuzzed directly; here it is linked with a small
# replay main and run by CTest over every file in its seed folder.
function(sq_add_fuzz_harness name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} ${ARG_SEEDS})
endfunction()

# sq_layer(<name> [LIBS <targets...>] [TEST_LIBS <targets...>])
# The library of one layer folder: every *.cpp of the folder (not of its
# sub-folders) goes into the static library sq_<name>; every
# tests/*_test.cpp into one test executable <name>_tests; every
# fuzz/*_fuzz.cpp becomes a harness run over fuzz/seeds/<stem>/.
# Special targets of a folder (shared libraries, test fakes, generators) go
# into *.cmake files of the folder, included by sq_layer_extras().
function(sq_layer name)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(sq_${name} STATIC ${sources})
    target_include_directories(sq_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(sq_${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(sq_${name} INTERFACE)
    target_include_directories(sq_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(sq_${name} INTERFACE ${ARG_LIBS})
  endif()

  if(NOT SONQUILL_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  if(tests)
    sq_add_tests(${name}_tests SOURCES ${tests} ${support}
      LIBS sq_${name} sq_core_testsupport ${ARG_TEST_LIBS})
  endif()
  file(GLOB harnesses CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(harness ${harnesses})
    get_filename_component(stem ${harness} NAME_WE)
    sq_add_fuzz_harness(${stem} SOURCES ${harness} LIBS sq_${name} ${ARG_TEST_LIBS}
      SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${stem})
  endforeach()
endfunction()

# Includes every *.cmake file of the current folder, in name order: the
# special targets of a folder, one file per concern, so that unrelated
# additions never touch the same file.
macro(sq_layer_extras)
  file(GLOB _sq_extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _sq_extras)
  foreach(_sq_extra ${_sq_extras})
    include(${_sq_extra})
  endforeach()
endmacro()
