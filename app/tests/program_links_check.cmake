# Fails when PROGRAM needs a Qt library (run: cmake -DPROGRAM=… -DREADELF=… -P
# this file): a batch conversion must not pay for loading the toolkit.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${READELF} -d failed on ${PROGRAM}")
endif()
if(_dynamic MATCHES "Shared library: \\[(libQt[^]]*)\\]")
  message(FATAL_ERROR "${PROGRAM} needs ${CMAKE_MATCH_1}")
endif()
if(NOT _dynamic MATCHES "Shared library: \\[libc\\.so")
  message(FATAL_ERROR "no libraries read from ${PROGRAM}")
endif()
message(STATUS "${PROGRAM} needs no Qt library")
