# A tree where core/ includes an app/ header: tools/check-layers must fail
# and name the file and line (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P this file).
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/app/main_window.h "#pragma once\n")
file(WRITE ${WORK_DIR}/core/song.h "#pragma once\n")
file(WRITE ${WORK_DIR}/core/song.cpp "#include \"core/song.h\"\n\n#include \"app/main_window.h\"\n")
file(WRITE ${WORK_DIR}/app/main_window.cpp "#include \"app/main_window.h\"\n#include \"core/song.h\"\n")
execute_process(COMMAND ${SOURCE_DIR}/tools/check-layers ${WORK_DIR} ${SOURCE_DIR}/tools/layers
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
message(STATUS "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "check-layers passed a core/ file that includes an app/ header")
endif()
if(NOT out MATCHES "core/song.cpp:3: includes \"app/main_window.h\"")
  message(FATAL_ERROR "check-layers did not name core/song.cpp:3")
endif()
if(out MATCHES "app/main_window.cpp")
  message(FATAL_ERROR "check-layers refused app/ including core/")
endif()
