# The SMF converter library "CnvZR3SMF" (converter type 7) and its stand-in
# for chip mode 5, "CnvZR5SMF" (converter type 24): one set of sources built
# twice, differing only in the contents class of the imported songs and the
# version they report. Loaded by the program by name from its folder; only
# CnvFrom, CnvTo, GetZRxVersion, GetZRxVoiceChanges and the file version are
# exported.
add_library(sq_smf_converter OBJECT
  ${CMAKE_CURRENT_SOURCE_DIR}/smf/smf_walk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/smf/smf_output.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/smf/smf_import.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/smf/smf_export.cpp)
target_include_directories(sq_smf_converter PUBLIC ${CMAKE_SOURCE_DIR})
# The record classes and tool SMF helpers, compiled once (sq_shared).
target_link_libraries(sq_smf_converter PUBLIC sq_shared)
set_target_properties(sq_smf_converter PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# name : contents class : version word : file version
foreach(_sq_smf_build IN ITEMS "CnvZR3SMF:3:0x3220:3,2,2,0" "CnvZR5SMF:5:0x1000:1,0,0,0")
  string(REPLACE ":" ";" _sq_smf_build "${_sq_smf_build}")
  list(GET _sq_smf_build 0 _sq_smf_name)
  list(GET _sq_smf_build 1 _sq_smf_class)
  list(GET _sq_smf_build 2 _sq_smf_version)
  list(GET _sq_smf_build 3 _sq_smf_file_version)
  add_library(${_sq_smf_name} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/smf/smf_library.cpp)
  target_link_libraries(${_sq_smf_name} PRIVATE sq_smf_converter)
  target_compile_definitions(${_sq_smf_name} PRIVATE
    SQ_SMF_CONTENTS_CLASS=${_sq_smf_class}
    SQ_SMF_VERSION_WORD=${_sq_smf_version}
    "SQ_SMF_FILE_VERSION=${_sq_smf_file_version}")
  set_target_properties(${_sq_smf_name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${_sq_smf_name}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${SONQUILL_OUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${_sq_smf_name} PRIVATE ${SQ_NO_UNDEFINED})
  sq_self_contained_link(${_sq_smf_name})
endforeach()

# The tests and the fuzz harness live in the folder of their own, so that
# the tests run in converters/smf/tests.
if(SONQUILL_TESTS)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/smf)
endif()
