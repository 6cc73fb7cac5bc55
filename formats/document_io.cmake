# The document's load tests import Standard MIDI Files end to end: they load
# the SMF converter libraries and the folder from the program folder, and
# read the example song of the tree.
if(SONQUILL_TESTS AND TARGET formats_tests)
  add_dependencies(formats_tests CnvZR3SMF CnvZR5SMF SmfFold)
  target_compile_definitions(formats_tests PRIVATE SQ_EXAMPLE_SONG="${CMAKE_SOURCE_DIR}/examples/song.mid")
endif()
