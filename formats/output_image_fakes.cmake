# Fake converter libraries for the output image builders' tests, in a folder
# of their own under the names of the ORVA, Tunlet and melody converters;
# and the real ORVA/Tunlet library, which one test loads from the program
# folder.
if(SONQUILL_TESTS AND TARGET formats_tests)
  set(SQ_FAKE_IMAGE_CNV_DIR ${CMAKE_BINARY_DIR}/tests/fake_image_converters)
  foreach(_sq_name IN ITEMS CnvZR3Orva_SW CnvZR5Orva_SW CnvZR3OrvaTunlet_SW CnvZR5OrvaTunlet_SW
                            CnvZR3MFi CnvZR5MFi CnvZR5MLD_N CnvZR5MLD_SS)
    set(_sq_target fake_image_cnv_${_sq_name})
    add_library(${_sq_target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_image_converter/fake_image_converter.cpp)
    target_include_directories(${_sq_target} PRIVATE ${CMAKE_SOURCE_DIR})
    set_target_properties(${_sq_target} PROPERTIES
      PREFIX "" SUFFIX ".so" OUTPUT_NAME ${_sq_name}
      LIBRARY_OUTPUT_DIRECTORY ${SQ_FAKE_IMAGE_CNV_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    add_dependencies(formats_tests ${_sq_target})
  endforeach()
  add_dependencies(formats_tests CnvZR5OrvaTunlet_SW)
  target_compile_definitions(formats_tests PRIVATE
    SQ_FAKE_IMAGE_CNV_DIR="${SQ_FAKE_IMAGE_CNV_DIR}/" SQ_PROGRAM_DIR="${SONQUILL_OUT_DIR}/")
  target_include_directories(formats_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_image_converter)
endif()
