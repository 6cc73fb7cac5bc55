# The program's voice lookup exports (app/voice_lookup_exports.h): the
# program's link puts exactly these two into its dynamic symbol table and
# pulls their object out of sq_app even where nothing calls them. The app
# tests link the same way, so that they find them with dlsym in their own
# process; a test reads the program's table with nm.
set(_sq_lookup_list ${CMAKE_CURRENT_SOURCE_DIR}/voice_lookup_exports.list)
foreach(_sq_target sonquill sonquill-window app_tests)
  if(TARGET ${_sq_target})
    target_link_options(${_sq_target} PRIVATE
      "LINKER:--dynamic-list=${_sq_lookup_list}"
      "LINKER:--undefined=ATZR3_GetVAMVoiceItem"
      "LINKER:--undefined=ATZR3_GetVoiceItem")
    set_property(TARGET ${_sq_target} APPEND PROPERTY LINK_DEPENDS ${_sq_lookup_list})
  endif()
endforeach()

if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE ${CMAKE_DL_LIBS})
  # The tests read the generated "DefaultVoice.dat" from the program folder.
  add_dependencies(app_tests sq_default_voices)
  add_test(NAME sonquill_exports_voice_lookup
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:sonquill> -DNM=${CMAKE_NM}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/program_exports_check.cmake)
endif()
