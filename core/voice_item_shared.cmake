# The voice item is compiled into the converter libraries too; its one
# member that asks the application (voice_item_app.cpp) is left out.
set(SQ_CORE_SHARED_SOURCES ${SQ_CORE_SHARED_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/voice_item.cpp
  CACHE INTERNAL "core sources shared with the converter libraries")
