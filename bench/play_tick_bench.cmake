# The play tick benchmark runs the main frame with the window layers, off
# screen: it links the application and the layers the program composes.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg Test)
target_link_libraries(play_tick_bench PRIVATE sq_app sq_editors sq_voices sq_sound_ui sq_gv_ui Qt6::Widgets)
# Without SONQUILL_BIN_DIR and without the program beside it, the benchmark
# runs with the program folder of its own build.
target_compile_definitions(play_tick_bench PRIVATE SQ_BENCH_PROGRAM_DIR="${SONQUILL_OUT_DIR}/")
