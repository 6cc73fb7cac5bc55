# The Event List benchmark builds the list's view itself: it links the
# editor windows' layer and Qt.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(event_list_bench PRIVATE sq_editors Qt6::Widgets)
target_compile_definitions(event_list_bench PRIVATE SQ_STRINGS_DIR="${SONQUILL_OUT_DIR}/strings/")
