# The voice editor tests open voices of the default voice files the build
# writes into the program folder; the program they start loads those and the
# converter libraries.
if(TARGET voices_tests AND TARGET sq_default_voices)
  add_dependencies(voices_tests sq_default_voices sq_converter_libraries)
endif()
