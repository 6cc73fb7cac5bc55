# The batch conversion's tests run the built program on the bundled example
# song (examples/) with the converter libraries of this build.
if(TARGET app_tests)
  target_compile_definitions(app_tests PRIVATE SQ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples/")
  add_dependencies(app_tests sonquill CnvZR3SMF CnvZR5SMF CnvZR3OrvaTunlet_SW CnvZR5OrvaTunlet_SW SmfFold)
endif()
