# The installation's default voice files: a generator in tools/ makes them
# from its parameter table, and the build writes them beside the program.
# Its sources are a library of their own so that the tests can rebuild the
# files and compare them with the ones the build wrote.
add_library(sq_default_voice_table STATIC
  ${CMAKE_SOURCE_DIR}/tools/default_voice_gen/default_voice_table.cpp
  ${CMAKE_SOURCE_DIR}/tools/default_voice_gen/default_voice_files.cpp)
target_include_directories(sq_default_voice_table PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sq_default_voice_table PUBLIC sq_core sq_sound)

add_executable(sq_default_voice_gen ${CMAKE_SOURCE_DIR}/tools/default_voice_gen/main.cpp)
target_link_libraries(sq_default_voice_gen PRIVATE sq_default_voice_table)
set_target_properties(sq_default_voice_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(SQ_DEFAULT_VOICE_FILES
  ${SONQUILL_OUT_DIR}/DefZR3_16.vz3
  ${SONQUILL_OUT_DIR}/DefZR3_32.vz3
  ${SONQUILL_OUT_DIR}/DefZR3P_16.vz3
  ${SONQUILL_OUT_DIR}/DefZR3P_32.vz3
  ${SONQUILL_OUT_DIR}/DefZR5_16.vz5
  ${SONQUILL_OUT_DIR}/DefZR5_32.vz5
  ${SONQUILL_OUT_DIR}/DefZR2FM.vzr
  ${SONQUILL_OUT_DIR}/DefaultVoice.dat)
add_custom_command(
  OUTPUT ${SQ_DEFAULT_VOICE_FILES}
  COMMAND sq_default_voice_gen ${SONQUILL_OUT_DIR}
  DEPENDS sq_default_voice_gen
  COMMENT "Writing the default voice files"
  VERBATIM)
add_custom_target(sq_default_voices ALL DEPENDS ${SQ_DEFAULT_VOICE_FILES})
# An installation serves every chip mode, so it needs each of these files:
# the install checks for them (app/install.cmake).
set_property(GLOBAL PROPERTY SQ_DEFAULT_VOICE_FILES ${SQ_DEFAULT_VOICE_FILES})

if(TARGET core_tests)
  target_link_libraries(core_tests PRIVATE sq_default_voice_table)
  add_dependencies(core_tests sq_default_voices)
endif()
