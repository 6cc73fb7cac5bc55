# The batch conversion's tests run the built program on the bundled example
# song (examples/) with the converter libraries of this build.
if(TARGET app_tests)
  target_compile_definitions(app_tests PRIVATE SQ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples/")
  add_dependencies(app_tests sonquill sonquill-window CnvZR3SMF CnvZR5SMF CnvZR3OrvaTunlet_SW CnvZR5OrvaTunlet_SW SmfFold)
endif()

# A batch run loads no user-interface library: `sonquill` must need none.
if(TARGET app_tests)
  add_test(NAME sonquill_links_no_toolkit
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:sonquill> -DREADELF=${CMAKE_READELF}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/program_links_check.cmake)
endif()
