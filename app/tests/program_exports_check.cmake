# Fails unless the dynamic symbol table of PROGRAM defines both voice lookup
# functions as global functions (run: cmake -DPROGRAM=… -DNM=… -P this file).
execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM}
  OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${PROGRAM}")
endif()
foreach(_name ATZR3_GetVAMVoiceItem ATZR3_GetVoiceItem)
  if(NOT _symbols MATCHES " T ${_name}\n")
    message(FATAL_ERROR "${PROGRAM} does not export ${_name}")
  endif()
endforeach()
message(STATUS "${PROGRAM} exports both voice lookup functions")
