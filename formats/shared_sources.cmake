# The tool SMF image helpers that the converter libraries compile too (into
# sq_shared, once). They depend on nothing above core's shared sources.
sq_shared_sources(
  ${CMAKE_CURRENT_SOURCE_DIR}/sysex_pack.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_code_converter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_event_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_helpers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_read_rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vlq.cpp)
