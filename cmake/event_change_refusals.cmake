# The compiler refuses a change of a song's event that does not pass the
# gate of its events: cmake/event_change_refusals.cpp, compiled with REFUSED
# against the real song document, must fail with an error on each line
# marked "refused" and on no other line; compiled without it, the forms
# that read and those that change through the gate must compile with
# warnings as errors (cmake -DSOURCE_DIR=… -DCXX=<the C++ compiler> -P this
# file). Both compilations only check the syntax.
set(src ${SOURCE_DIR}/cmake/event_change_refusals.cpp)
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${SOURCE_DIR})

file(STRINGS ${src} lines)
set(number 0)
set(refused "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// refused$")
    list(APPEND refused ${number})
  endif()
endforeach()
list(LENGTH refused count)
if(count LESS 10)
  message(FATAL_ERROR "event_change_refusals.cpp marks ${count} lines refused; it should hold every refused form")
endif()

execute_process(COMMAND ${CXX} ${flags} ${src}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the forms that read and change through the gate do not compile:\n${out}${err}")
endif()

# GCC stops after -fmax-errors (no limit by default), clang after
# -ferror-limit: every line must be reached.
if(CXX MATCHES "clang")
  set(limit -ferror-limit=0)
else()
  set(limit -fmax-errors=0)
endif()
execute_process(COMMAND ${CXX} ${flags} ${limit} -DREFUSED ${src}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the refused forms compiled")
endif()
set(missed "")
foreach(at IN LISTS refused)
  if(NOT err MATCHES "event_change_refusals\\.cpp:${at}:[0-9]+: error")
    list(APPEND missed ${at})
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "the compiler took the refused lines ${missed} of event_change_refusals.cpp: a change of an event there passes no gate\n${err}")
endif()
# An error anywhere else (a header, a line not marked) is no refusal of
# the form itself.
string(REGEX MATCHALL "[^\n]*: error[^\n]*" errors "${err}")
foreach(error IN LISTS errors)
  set(marked FALSE)
  foreach(at IN LISTS refused)
    if(error MATCHES "event_change_refusals\\.cpp:${at}:[0-9]+: error")
      set(marked TRUE)
    endif()
  endforeach()
  if(NOT marked)
    message(FATAL_ERROR "an error outside the refused lines:\n${error}\n\n${err}")
  endif()
endforeach()
message(STATUS "${count} refused forms refused, the reading and gated forms compile")
