# The contents-information record and the code-page conversion its text
# cutting needs are compiled into the converter libraries too.
sq_shared_sources(
  ${CMAKE_CURRENT_SOURCE_DIR}/document/contents_info.cpp
  ${CMAKE_SOURCE_DIR}/platform/code_page.cpp
  ${CMAKE_SOURCE_DIR}/platform/user_language.cpp)
