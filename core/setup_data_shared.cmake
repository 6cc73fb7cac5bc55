# The setup data with the wave items and named blocks it points at is
# compiled into the converter libraries too, with the global-memory table
# the named blocks live in.
sq_shared_sources(
  ${CMAKE_CURRENT_SOURCE_DIR}/chunks/named_block.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/chunks/setup_data.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/chunks/wave_item.cpp
  ${CMAKE_SOURCE_DIR}/platform/global_memory.cpp)
