# sq_add_tests(<name> SOURCES <files...> LIBS <targets...> [WORKING_DIRECTORY <dir>]
#              [LABELS <labels...>])
# One GoogleTest executable per folder, registered with CTest a test suite
# to a test (see SqTestDiscovery.cmake). The tests run
# in the folder's tests/ unless another existing folder is named.
function(sq_add_tests name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # CTest starts the program once per test, some two thousand times a run.
  # As a position-independent executable, each start had the loader write
  # the relocated addresses through tens of megabytes of the sanitizer
  # build's data before the test began; linked at a fixed address it
  # touches only the pages the test uses (a third of the page faults).
  target_link_options(${name} PRIVATE -no-pie)
  if(SONQUILL_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/core/tests/support/lsan_suppressions.cpp)
  endif()
  sq_test_pch(${name})
  sq_test_flags(${name})
  # LABELS name the kind of tests for `ctest -L`. The window tests'
  # programs ("window") are also built by the target sq_window_tests.
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  if("window" IN_LIST ARG_LABELS)
    if(NOT TARGET sq_window_tests)
      add_custom_target(sq_window_tests)
    endif()
    add_dependencies(sq_window_tests ${name})
  endif()
  # One variable per property: a list value would be split into separate
  # property arguments, which dropped the second variable.
  sq_discover_tests(${name}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "SONQUILL_BIN_DIR=set:${SONQUILL_OUT_DIR}"
               ${labels})
endfunction()

# sq_test_flags(<target>)
# SONQUILL_TEST_FLAGS go last on the compile lines of a test program's own
# files. The CI gives "-O0 -g0": the code under test is compiled optimised
# for the warnings only the optimiser finds, with line tables for the
# sanitizers' reports, while the test files, most of the compile time, are
# compiled as fast as they can be (a failed expectation names its line
# without debug information).
function(sq_test_flags target)
  if(SONQUILL_TEST_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${SONQUILL_TEST_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# sq_add_fuzz_harness(<name> SOURCES <files...> LIBS <targets...> SEEDS <dir>)
# A reader harness exports LLVMFuzzerTestOneInput. It is linked with a small
# replay main and run by CTest over every file in its seed folder (with cuts
# and flips of each). With SONQUILL_FUZZ it is linked with libFuzzer instead,
# and CTest runs it over the seeds once (-runs=0); the target sq_fuzzers
# builds every harness.
function(sq_add_fuzz_harness name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(SONQUILL_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # The replay main is compiled once for every harness.
    if(NOT TARGET sq_fuzz_replay_main)
      add_library(sq_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    endif()
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:sq_fuzz_replay_main>)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(SONQUILL_FUZZ)
    add_test(NAME ${name} COMMAND ${name} -runs=0 ${ARG_SEEDS})
  else()
    add_test(NAME ${name} COMMAND ${name} ${ARG_SEEDS})
  endif()
  if(NOT TARGET sq_fuzzers)
    add_custom_target(sq_fuzzers)
  endif()
  add_dependencies(sq_fuzzers ${name})
endfunction()

# sq_layer(<name> [LIBS <targets...>] [TEST_LIBS <targets...>] [SUBDIRS <folders...>])
# The library of one layer folder: every *.cpp of the folder and of the
# sub-folders named by SUBDIRS (not of any other sub-folder) goes into the
# static library sq_<name>; every
# tests/*_test.cpp into one test executable <name>_tests; every
# fuzz/*_fuzz.cpp becomes a harness run over fuzz/seeds/<stem>/.
# Special targets of a folder (shared libraries, test fakes, generators) go
# into *.cmake files of the folder, included by sq_layer_extras().
function(sq_layer name)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS;SUBDIRS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(subdir ${ARG_SUBDIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${subdir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(sources)
    add_library(sq_${name} STATIC ${sources})
    target_include_directories(sq_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(sq_${name} PUBLIC ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY SQ_LAYER_LIBRARIES sq_${name})
    if("${ARG_LIBS}" MATCHES "sq_app|Qt6::Widgets")
      sq_layer_pch(sq_${name})
    endif()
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
    # The layers above the application's are the window layers: their tests
    # are the window tests.
    set(labels)
    if("${ARG_LIBS}" MATCHES "(^|;)sq_app(;|$)")
      set(labels window)
    endif()
    sq_add_tests(${name}_tests SOURCES ${tests} ${support}
      LIBS sq_${name} sq_core_testsupport ${ARG_TEST_LIBS} LABELS ${labels})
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

# sq_test_pch(<target>)
# With SONQUILL_PCH (the CI), a test program precompiles the test framework's
# headers, and a program of the window layers the Qt headers they all use
# too. Off by default, and ignored where ccache compiles: precompiled
# headers defeat it. They hand every file the headers they hold, so a file
# that uses one without including it compiles here; CI fails on it all the
# same, as it compiles every file on its own, without precompiled headers or
# batches (the README's build, tools/check-compiles-alone).
# The headers are precompiled once for all test programs of each kind, by a
# tiny program of their own (sq_test_pch_gtest, sq_test_pch_qt) compiled
# with the test programs' options, whose precompiled header the test
# programs reuse.
function(sq_test_pch target)
  if(SONQUILL_PCH AND NOT "${CMAKE_CXX_COMPILER_LAUNCHER};${CMAKE_CXX_COMPILER}" MATCHES "ccache")
    get_target_property(libs ${target} LINK_LIBRARIES)
    if("${libs}" MATCHES "sq_app|Qt6::Widgets")
      set(owner sq_test_pch_qt)
    else()
      set(owner sq_test_pch_gtest)
    endif()
    if(NOT TARGET ${owner})
      set(main ${CMAKE_BINARY_DIR}/generated/${owner}.cpp)
      file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
      add_executable(${owner} ${main})
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${owner} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
      if(owner STREQUAL "sq_test_pch_qt")
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        target_link_libraries(${owner} PRIVATE Qt6::Widgets)
        target_precompile_headers(${owner} PRIVATE ${SQ_QT_PCH_HEADERS})
      endif()
      set_target_properties(${owner} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
      sq_test_flags(${owner})
      target_compile_options(${owner} PRIVATE -pthread)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
    # gcc refuses a precompiled header made under other macros (an error
    # with -Winvalid-pch and -Werror): RtMidi's flags bring -pthread, which
    # defines _REENTRANT, to the platform tests, so every test program and
    # the header's own program are compiled with it.
    target_compile_options(${target} PRIVATE -pthread)
  endif()
endfunction()

# The Qt and standard headers most files of the window layers include.
set(SQ_QT_PCH_HEADERS
  <QApplication> <QWidget> <QString> <QLabel> <QPushButton> <QLineEdit>
  <QComboBox> <QCheckBox> <QPainter> <QHBoxLayout> <QVBoxLayout>
  <QGridLayout> <QKeyEvent> <QMouseEvent> <QScrollBar> <QDialog>
  <QDialogButtonBox> <QTimer> <QMainWindow> <QMdiSubWindow>
  <vector> <string> <memory> <functional> <map> <algorithm>)

# sq_layer_pch(<target>)
# With SONQUILL_PCH, a library of the window layers precompiles the Qt
# headers above (the same rules as sq_test_pch).
function(sq_layer_pch target)
  if(SONQUILL_PCH AND NOT "${CMAKE_CXX_COMPILER_LAUNCHER};${CMAKE_CXX_COMPILER}" MATCHES "ccache")
    target_precompile_headers(${target} PRIVATE ${SQ_QT_PCH_HEADERS})
  endif()
endfunction()

# sq_shared_sources(<files...>)
# Sources of the lower layers that the converter libraries compile in too
# (they link nothing of the program). Each is compiled once, position
# independent with hidden symbols, into the static library sq_shared; the
# layer library whose folder holds it (sq_platform, sq_core, sq_formats)
# links sq_shared instead of compiling it again, and so do the converter
# libraries. Any folder may add sources, in any order: the layer libraries
# drop them at the end of the configuration (sq_finish_shared_sources).
# The shared sources must need nothing but each other.
function(sq_shared_sources)
  if(NOT TARGET sq_shared)
    add_library(sq_shared STATIC)
    target_include_directories(sq_shared PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(sq_shared PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)
    set_target_properties(sq_shared PROPERTIES
      POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
  foreach(file ${ARGN})
    get_filename_component(file ${file} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY SQ_SHARED_SOURCES ${file})
  endforeach()
endfunction()

function(sq_finish_shared_sources)
  # Lists filled the older way (cache variables) are taken as well.
  sq_shared_sources(${SQ_CORE_SHARED_SOURCES} ${SQ_FORMATS_SHARED_SOURCES})
  get_property(shared GLOBAL PROPERTY SQ_SHARED_SOURCES)
  list(REMOVE_DUPLICATES shared)
  target_sources(sq_shared PRIVATE ${shared})
  get_property(layers GLOBAL PROPERTY SQ_LAYER_LIBRARIES)
  foreach(layer ${layers})
    get_target_property(sources ${layer} SOURCES)
    set(kept)
    set(dropped FALSE)
    foreach(source ${sources})
      if(source IN_LIST shared)
        set(dropped TRUE)
      else()
        list(APPEND kept ${source})
      endif()
    endforeach()
    if(dropped)
      set_property(TARGET ${layer} PROPERTY SOURCES ${kept})
      target_link_libraries(${layer} PUBLIC sq_shared)
    endif()
  endforeach()
endfunction()

# sq_cnv_objects(<target> <sources...>)
# An object library of converter library sources (converters/): hidden and
# position-independent, over the shared record classes (sq_cnv_shared_core,
# converters/orva_chunks.cmake). Its objects go into the converter libraries
# and into the static libraries their tests link, compiled once for all.
function(sq_cnv_objects target)
  add_library(${target} OBJECT ${ARGN})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC sq_cnv_shared_core)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
