# The windows' tests start the program, which loads the default voice files
# and the converter libraries the build writes into the program folder.
if(TARGET editors_tests)
  add_dependencies(editors_tests sq_default_voices sq_converter_libraries)
endif()
