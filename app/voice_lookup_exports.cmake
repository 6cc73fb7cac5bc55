# The program's voice lookup exports (app/voice_lookup_exports.h): the
# program's link puts exactly these two into its dynamic symbol table and
# pulls their object out of sq_app even where nothing calls them. The app
# tests link the same way, so that they find them with dlsym in their own
# process; a test reads the program's table with nm.
set(_sq_lookup_list ${CMAKE_CURRENT_SOURCE_DIR}/voice_lookup_exports.list)
# program/ links its two programs the same way (sq_link_voice_lookup_exports).
set(SQ_VOICE_LOOKUP_LIST ${_sq_lookup_list} CACHE INTERNAL "")
function(sq_link_voice_lookup_exports target)
  target_link_options(${target} PRIVATE
    "LINKER:--dynamic-list=${SQ_VOICE_LOOKUP_LIST}"
    "LINKER:--undefined=ATZR3_GetVAMVoiceItem"
    "LINKER:--undefined=ATZR3_GetVoiceItem")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SQ_VOICE_LOOKUP_LIST})
endfunction()
if(TARGET app_tests)
  sq_link_voice_lookup_exports(app_tests)
endif()

if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE ${CMAKE_DL_LIBS})
  # The tests read the generated "DefaultVoice.dat" from the program folder.
  add_dependencies(app_tests sq_default_voices)
  add_test(NAME sonquill_exports_voice_lookup
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:sonquill> -DNM=${CMAKE_NM}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/program_exports_check.cmake)
endif()
