# The SMF folder library "SmfFold": folds format-1 Standard MIDI Files to
# format 0 before an import. Loaded by the program by name from its folder;
# only ConvertSMF1ToSMF0 (and its file version) is exported.
set(SQ_SMF_FOLD_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smf_fold/smf_fold.cpp)

# The folding, compiled once for the library, its tests and its harness.
add_library(sq_smf_fold_objects OBJECT ${SQ_SMF_FOLD_SOURCES})
target_include_directories(sq_smf_fold_objects PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(sq_smf_fold_objects PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(SmfFold SHARED $<TARGET_OBJECTS:sq_smf_fold_objects> ${CMAKE_CURRENT_SOURCE_DIR}/smf_fold/smf_fold_entry.cpp)
target_include_directories(SmfFold PRIVATE ${CMAKE_SOURCE_DIR})
add_library(SmfFold_headers INTERFACE)
target_include_directories(SmfFold_headers INTERFACE ${CMAKE_SOURCE_DIR})
set_target_properties(SmfFold PROPERTIES
  PREFIX ""
  OUTPUT_NAME SmfFold
  SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${SONQUILL_OUT_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_link_options(SmfFold PRIVATE ${SQ_NO_UNDEFINED})
sq_self_contained_link(SmfFold)

if(SONQUILL_TESTS)
  # The folder's own tests link its sources directly.
  file(GLOB _sq_smf_fold_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/smf_fold/tests/*_test.cpp)
  add_executable(smf_fold_tests ${_sq_smf_fold_tests} $<TARGET_OBJECTS:sq_smf_fold_objects>)
  target_link_libraries(smf_fold_tests PRIVATE SmfFold_headers GTest::gtest GTest::gtest_main)
  set_target_properties(smf_fold_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  sq_test_pch(smf_fold_tests)
  sq_test_flags(smf_fold_tests)
  sq_discover_tests(smf_fold_tests)
  sq_add_fuzz_harness(smf_fold_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smf_fold/fuzz/smf_fold_fuzz.cpp $<TARGET_OBJECTS:sq_smf_fold_objects>
    LIBS SmfFold_headers
    SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/smf_fold/fuzz/seeds/smf_fold_fuzz)
  # The binding's tests load the library from the program folder.
  if(TARGET formats_tests)
    add_dependencies(formats_tests SmfFold)
  endif()
endif()
