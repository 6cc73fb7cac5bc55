# The voice editor tests open voices of the default voice files the build
# writes into the program folder.
if(TARGET voices_tests AND TARGET sq_default_voices)
  add_dependencies(voices_tests sq_default_voices)
endif()
