# The Hangul syllable table of the Korean GV-Script core is generated once
# from the EUC-KR decoding of each code and committed
# (gv/gv_script_core_k_syllables.cpp). The generator is built with the tree;
# the target sq_regenerate_korean_syllables rewrites the committed table.
add_executable(sq_korean_syllable_gen ${CMAKE_SOURCE_DIR}/tools/korean_syllable_gen/korean_syllable_gen.cpp)
set_target_properties(sq_korean_syllable_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_custom_target(sq_regenerate_korean_syllables
  COMMAND sq_korean_syllable_gen ${CMAKE_CURRENT_SOURCE_DIR}/gv_script_core_k_syllables.cpp
  DEPENDS sq_korean_syllable_gen
  COMMENT "Regenerating the Hangul syllable table"
  VERBATIM)
