# What the document checks' cases share: run tools/check-layers on the case's
# tree (WORK_DIR), which must fail, report each finding expected (regular
# expressions) and no other finding of the form `finding_form`.
function(expect_doc_findings check refusal finding_form)
  execute_process(COMMAND ${SOURCE_DIR}/tools/check-layers ${WORK_DIR} ${SOURCE_DIR}/tools/layers
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  message(STATUS "${out}${err}")
  if(result EQUAL 0)
    message(FATAL_ERROR "check-layers passed ${refusal}")
  endif()
  foreach(finding ${ARGN})
    if(NOT out MATCHES "${finding}")
      message(FATAL_ERROR "${check} did not report ${finding}")
    endif()
  endforeach()
  string(REGEX MATCHALL "${finding_form}" found "${out}")
  list(LENGTH found count)
  list(LENGTH ARGN expected)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${check} reported more than it should: ${found}")
  endif()
endfunction()
