# The Piano Roll's painting benchmark draws the note pane itself: it links
# the editor windows' layer and Qt, which the other benchmarks do without.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(piano_roll_paint_bench PRIVATE sq_editors Qt6::Widgets)
# The texts it draws come from the program folder's string tables.
target_compile_definitions(piano_roll_paint_bench PRIVATE SQ_STRINGS_DIR="${SONQUILL_OUT_DIR}/strings/")
