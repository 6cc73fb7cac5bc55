# The play images' tests convert through the fake melody converters that the
# formats layer builds for its image builders (formats/output_image_fakes.cmake).
if(TARGET app_tests AND TARGET fake_image_cnv_CnvZR5MLD_N)
  add_dependencies(app_tests fake_image_cnv_CnvZR5MLD_N fake_image_cnv_CnvZR5MLD_SS fake_image_cnv_CnvZR5MFi)
  target_compile_definitions(app_tests PRIVATE SQ_FAKE_IMAGE_CNV_DIR="${CMAKE_BINARY_DIR}/tests/fake_image_converters/")
  target_include_directories(app_tests PRIVATE ${CMAKE_SOURCE_DIR}/formats/tests/fake_image_converter)
endif()
