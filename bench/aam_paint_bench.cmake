# The Stream PCM Assign Map's painting benchmark draws the view itself: it
# links the sound windows' layer and Qt.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(aam_paint_bench PRIVATE sq_sound_ui Qt6::Widgets)
target_compile_definitions(aam_paint_bench PRIVATE SQ_STRINGS_DIR="${SONQUILL_OUT_DIR}/strings/")
