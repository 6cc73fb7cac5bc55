# Fake converter libraries for the binding's tests, loaded through dlopen
# from a folder of their own (never the program folder): a complete one
# under the name of converter type 10, one that exports only CnvFrom under
# the name of type 11, and a scripted SMF folder.
if(SONQUILL_TESTS AND TARGET formats_tests)
  set(SQ_FAKE_CNV_DIR ${CMAKE_BINARY_DIR}/tests/fake_converters)
  set(_sq_fake_cnv_source ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_converter/fake_converter.cpp)
  foreach(_sq_fake IN ITEMS "fake_cnv_full:CnvZR3MFi:" "fake_cnv_from_only:CnvZR3MFi_N:FAKE_CNV_FROM_ONLY"
                            "fake_smf_fold:SmfFold:")
    string(REPLACE ":" ";" _sq_fake "${_sq_fake}")
    list(GET _sq_fake 0 _sq_target)
    list(GET _sq_fake 1 _sq_output)
    list(LENGTH _sq_fake _sq_len)
    add_library(${_sq_target} SHARED ${_sq_fake_cnv_source})
    target_include_directories(${_sq_target} PRIVATE ${CMAKE_SOURCE_DIR})
    if(_sq_len GREATER 2)
      list(GET _sq_fake 2 _sq_define)
      if(_sq_define)
        target_compile_definitions(${_sq_target} PRIVATE ${_sq_define})
      endif()
    endif()
    set_target_properties(${_sq_target} PROPERTIES
      PREFIX "" SUFFIX ".so" OUTPUT_NAME ${_sq_output}
      LIBRARY_OUTPUT_DIRECTORY ${SQ_FAKE_CNV_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    add_dependencies(formats_tests ${_sq_target})
  endforeach()
  target_compile_definitions(formats_tests PRIVATE SQ_FAKE_CNV_DIR="${SQ_FAKE_CNV_DIR}/")
  target_include_directories(formats_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_converter)
endif()
