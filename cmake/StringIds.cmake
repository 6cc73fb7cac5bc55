# The names of the string ids: strings/string_ids.h, generated from the names
# that resources/strings/strings_en.txt gives its ids ("7091 msg::kSaveChanges").
# The header is written when the table changes (the table is a configure
# dependency, so a build after an edit regenerates it) and is visible to every
# target through the generated include folder.
set(SONQUILL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(_sq_en_table ${CMAKE_SOURCE_DIR}/resources/strings/strings_en.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sq_en_table})

file(STRINGS ${_sq_en_table} _sq_named_lines REGEX "^[0-9]+ [a-z]+::k[A-Za-z0-9_]+\t" ENCODING UTF-8)
set(_sq_ns_msg "")
set(_sq_ns_str "")
set(_sq_all "")
foreach(_sq_line IN LISTS _sq_named_lines)
  string(REGEX MATCH "^([0-9]+) ([a-z]+)::(k[A-Za-z0-9_]+)\t" _sq_m "${_sq_line}")
  set(_sq_id ${CMAKE_MATCH_1})
  set(_sq_ns ${CMAKE_MATCH_2})
  set(_sq_name ${CMAKE_MATCH_3})
  if(NOT _sq_ns STREQUAL "msg" AND NOT _sq_ns STREQUAL "str")
    message(FATAL_ERROR "strings_en.txt: id ${_sq_id} is named in '${_sq_ns}::', not msg:: or str::")
  endif()
  if(DEFINED _sq_seen_${_sq_ns}_${_sq_name})
    message(FATAL_ERROR "strings_en.txt: ${_sq_ns}::${_sq_name} names both ${_sq_seen_${_sq_ns}_${_sq_name}} and ${_sq_id}")
  endif()
  set(_sq_seen_${_sq_ns}_${_sq_name} ${_sq_id})
  string(APPEND _sq_ns_${_sq_ns} "inline constexpr int ${_sq_name} = ${_sq_id};\n")
  string(APPEND _sq_all "    {${_sq_id}, \"${_sq_ns}::${_sq_name}\"},\n")
endforeach()

# The messages whose first line is "Playing sound disagree on mobiles.": each
# says how a file or a load plays the song otherwise than the song has it
# (app/message_style.cpp counts them among the loss reports), so that a new
# one is known by its text alone.
file(STRINGS ${_sq_en_table} _sq_disagree_lines
     REGEX "^[0-9]+( [a-z]+::k[A-Za-z0-9_]+)?\tPlaying sound disagree on mobiles\\.\\\\n" ENCODING UTF-8)
set(_sq_disagree "")
foreach(_sq_line IN LISTS _sq_disagree_lines)
  string(REGEX MATCH "^[0-9]+" _sq_id "${_sq_line}")
  string(APPEND _sq_disagree "${_sq_id}, ")
endforeach()

set(_sq_header "// Generated from resources/strings/strings_en.txt by cmake/StringIds.cmake.
// Do not edit: name a string in the table instead.
#pragma once

// Messages (message boxes and File Access Log texts).
namespace msg {
${_sq_ns_msg}} // namespace msg

// Every other string: window titles, file filters and extensions, panes.
namespace str {
${_sq_ns_str}} // namespace str

// Every named id with its name, for the check that each shipped table has it.
struct NamedStringId {
    int id;
    const char* name;
};
inline constexpr NamedStringId kNamedStringIds[] = {
${_sq_all}};

// The messages whose first line is \"Playing sound disagree on mobiles.\".
inline constexpr int kPlayingDisagreesIds[] = {${_sq_disagree}};
")
file(CONFIGURE OUTPUT ${SONQUILL_GENERATED_DIR}/strings/string_ids.h CONTENT "${_sq_header}" @ONLY)
include_directories(${SONQUILL_GENERATED_DIR})
