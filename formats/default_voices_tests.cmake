# The ZR-1 voice table's tests read the default voice file the build writes
# into the program folder.
if(TARGET formats_tests AND TARGET sq_default_voices)
  add_dependencies(formats_tests sq_default_voices)
endif()
