# The voice item is compiled into the converter libraries too; its one
# member that asks the application (voice_item_app.cpp) is left out.
sq_shared_sources(${CMAKE_CURRENT_SOURCE_DIR}/voices/voice_item.cpp)
