# The tool SMF image helpers that the converter libraries compile too. They
# depend on nothing above core's shared sources (SQ_CORE_SHARED_SOURCES).
set(SQ_FORMATS_SHARED_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/sysex_pack.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_code_converter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_event_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_helpers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tool_smf_read_rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vlq.cpp
  CACHE INTERNAL "formats sources shared with the converter libraries")
