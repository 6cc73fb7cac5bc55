# The compiler refuses a number where a chip mode or contents class belongs
# and a mode or class where a number belongs: each plant of
# cmake/mode_type_refusals.cpp, compiled alone against core/services/modes.h,
# must fail with an error on the plant's own line, and the named forms
# (PLANT 0) must compile with warnings as errors
# (cmake -DSOURCE_DIR=… -DCXX=<the C++ compiler> -P this file).
set(src ${SOURCE_DIR}/cmake/mode_type_refusals.cpp)
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${SOURCE_DIR})

# The line after each "#if PLANT == n" / "#elif PLANT == n" is plant n.
file(READ ${src} text)
string(REPLACE ";" "," text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(number 0)
set(plants "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^#(el)?if PLANT == ([0-9]+)$")
    math(EXPR at "${number} + 1")
    list(APPEND plants "${CMAKE_MATCH_2}:${at}")
  endif()
endforeach()
list(LENGTH plants count)
if(count LESS 20)
  message(FATAL_ERROR "mode_type_refusals.cpp holds ${count} plants; it should hold the named forms and every planted line")
endif()

foreach(plant IN LISTS plants)
  string(REPLACE ":" ";" pair "${plant}")
  list(GET pair 0 n)
  list(GET pair 1 at)
  execute_process(COMMAND ${CXX} ${flags} -DPLANT=${n} ${src}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(n EQUAL 0)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the named forms (PLANT 0) do not compile:\n${out}${err}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "plant ${n} (line ${at}) compiled: the compiler takes a number for a mode or a mode for a number there")
  elseif(NOT err MATCHES "mode_type_refusals\\.cpp:${at}:[0-9]+: error")
    message(FATAL_ERROR "plant ${n} failed, but not on its line ${at}:\n${err}")
  endif()
endforeach()
math(EXPR refused "${count} - 1")
message(STATUS "${refused} plants refused, the named forms compile")
