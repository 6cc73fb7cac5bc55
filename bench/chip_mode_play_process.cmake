# The windowed program playing in one chip mode, as a whole process
# (bench/chip_mode_play_process.cpp, no Google Benchmark): the play's cost in
# chip modes 1 and 2 beside chip mode 3.
if(TARGET sq_gv_ui)
  add_executable(chip_mode_play_process ${CMAKE_CURRENT_SOURCE_DIR}/chip_mode_play_process.cpp)
  target_link_libraries(chip_mode_play_process PRIVATE sq_app sq_editors sq_voices sq_sound_ui sq_gv_ui)
  set_target_properties(chip_mode_play_process PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(chip_mode_play_process PRIVATE SQ_BENCH_PROGRAM_DIR="${SONQUILL_OUT_DIR}/")
  sq_link_voice_lookup_exports(chip_mode_play_process)
endif()
