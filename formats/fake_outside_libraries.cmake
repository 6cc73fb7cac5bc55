# Stand-ins for the outside libraries that the program binds by name when
# they are installed: the song checker (built from the fake converter under
# both of its names) and the GV voice editor. They go into a folder of their
# own, which the tests point SONQUILL_BIN_DIR at.
if(SONQUILL_TESTS AND TARGET formats_tests)
  set(SQ_FAKE_OUTSIDE_DIR ${CMAKE_BINARY_DIR}/tests/fake_outside_libraries)
  foreach(_sq_fake IN ITEMS "fake_song_checker:Crestcheck" "fake_song_checker_zr5:ZR5Crestcheck")
    string(REPLACE ":" ";" _sq_fake "${_sq_fake}")
    list(GET _sq_fake 0 _sq_target)
    list(GET _sq_fake 1 _sq_output)
    add_library(${_sq_target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_converter/fake_converter.cpp)
    target_include_directories(${_sq_target} PRIVATE ${CMAKE_SOURCE_DIR})
    set_target_properties(${_sq_target} PROPERTIES
      PREFIX "" SUFFIX ".so" OUTPUT_NAME ${_sq_output}
      LIBRARY_OUTPUT_DIRECTORY ${SQ_FAKE_OUTSIDE_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    add_dependencies(formats_tests ${_sq_target})
  endforeach()

  add_library(fake_gv_editor SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_gv_editor/fake_gv_editor.cpp)
  set_target_properties(fake_gv_editor PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ZRxGVDLL
    LIBRARY_OUTPUT_DIRECTORY ${SQ_FAKE_OUTSIDE_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(formats_tests fake_gv_editor)

  target_compile_definitions(formats_tests PRIVATE SQ_FAKE_OUTSIDE_DIR="${SQ_FAKE_OUTSIDE_DIR}/")
  target_include_directories(formats_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_gv_editor)
endif()
