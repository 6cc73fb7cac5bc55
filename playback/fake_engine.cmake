# Fake chip emulator libraries for the playback tests: one source built as
# each library file the sound devices load, into a folder of their own so
# that the program's folder never holds them. The tests point the library
# search at that folder.
if(SONQUILL_TESTS)
  set(SQ_FAKE_ENGINE_DIR ${CMAKE_BINARY_DIR}/tests/fake_engine)

  function(sq_fake_engine target output folder zr5 partial)
    add_library(${target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_engine/fake_engine.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE FAKE_ENGINE_ZR5=${zr5} FAKE_ENGINE_PARTIAL=${partial})
    target_link_libraries(${target} PRIVATE Threads::Threads)
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      OUTPUT_NAME ${output}
      LIBRARY_OUTPUT_DIRECTORY ${folder}
      CXX_VISIBILITY_PRESET hidden)
    add_dependencies(playback_tests ${target})
  endfunction()

  sq_fake_engine(fake_engine_kaleo zr3pellamemu_kaleo ${SQ_FAKE_ENGINE_DIR} 0 0)
  sq_fake_engine(fake_engine_zr3 zr3pellamemu ${SQ_FAKE_ENGINE_DIR} 0 0)
  sq_fake_engine(fake_engine_n Pellamemu_N ${SQ_FAKE_ENGINE_DIR} 0 0)
  sq_fake_engine(fake_engine_zr5 Z5_EmuPellam5 ${SQ_FAKE_ENGINE_DIR} 1 0)
  sq_fake_engine(fake_engine_zr5_partial Z5_EmuPellam5 ${SQ_FAKE_ENGINE_DIR}/partial 1 1)

  target_compile_definitions(playback_tests PRIVATE SQ_FAKE_ENGINE_DIR="${SQ_FAKE_ENGINE_DIR}")
endif()
