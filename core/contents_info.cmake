# The contents-information record and the code-page conversion its text
# cutting needs are compiled into the converter libraries too.
set(SQ_CORE_SHARED_SOURCES
  ${SQ_CORE_SHARED_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/contents_info.cpp
  ${CMAKE_SOURCE_DIR}/platform/code_page.cpp
  ${CMAKE_SOURCE_DIR}/platform/user_language.cpp
  CACHE INTERNAL "core sources shared with the converter libraries")
