# A small tree whose second file uses a header that only the first includes:
# in a batch it compiles, on its own it does not. tools/check-compiles-alone
# must refuse a build folder with batches, fail on the plain one naming the
# second file alone, still check that file when another build folder holds
# only the first one's object, and pass once the include is there
# (cmake -DSOURCE_DIR=… -DWORK_DIR=… -DCXX=… -P this file).
file(REMOVE_RECURSE ${WORK_DIR})
set(tree ${WORK_DIR}/tree)
file(WRITE ${tree}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(AloneCase CXX)
option(SONQUILL_UNITY "" OFF)
option(SONQUILL_PCH "" OFF)
set(CMAKE_UNITY_BUILD ${SONQUILL_UNITY})
add_library(song STATIC first.cpp second.cpp)
target_include_directories(song PRIVATE ${CMAKE_SOURCE_DIR})
]=])
file(WRITE ${tree}/notes.h "#pragma once\ninline int NoteCount() { return 3; }\n")
file(WRITE ${tree}/first.cpp "#include \"notes.h\"\nint First() { return NoteCount(); }\n")
set(second_without "int Second() { return NoteCount() + 1; }\n")
file(WRITE ${tree}/second.cpp "${second_without}")

function(configure folder unity)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${WORK_DIR}/${folder} -G Ninja
                          -DCMAKE_CXX_COMPILER=${CXX} -DSONQUILL_UNITY=${unity}
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the small tree does not configure (${folder})")
  endif()
endfunction()
function(check expected)
  execute_process(COMMAND ${SOURCE_DIR}/tools/check-compiles-alone ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  message(STATUS "check-compiles-alone ${ARGN}: ${result}\n${out}${err}")
  if(NOT result EQUAL expected)
    message(FATAL_ERROR "check-compiles-alone ${ARGN} ended with ${result}, not ${expected}")
  endif()
  set(out "${out}${err}" PARENT_SCOPE)
endfunction()

# The fault is hidden in a batch: the batch build passes.
configure(batches ON)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/batches OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the batch build of the small tree fails: the case shows nothing")
endif()
check(2 ${WORK_DIR}/batches)
if(NOT out MATCHES "must be configured with -DSONQUILL_UNITY=OFF")
  message(FATAL_ERROR "check-compiles-alone took a build folder with batches")
endif()

configure(plain OFF)
check(1 ${WORK_DIR}/plain 2)
if(NOT out MATCHES "second.cpp does not compile on its own" OR NOT out MATCHES "\n  second.cpp\n")
  message(FATAL_ERROR "check-compiles-alone did not name second.cpp")
endif()
if(out MATCHES "first.cpp")
  message(FATAL_ERROR "check-compiles-alone named first.cpp, which compiles on its own")
endif()

# Another build that compiled the first file only leaves the second to check.
execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/plain ninja CMakeFiles/song.dir/first.cpp.o
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the first file of the small tree does not compile")
endif()
check(1 --except ${WORK_DIR}/plain ${WORK_DIR}/plain 2)
if(NOT out MATCHES "\n  second.cpp\n")
  message(FATAL_ERROR "check-compiles-alone --except left out second.cpp, which no build compiled")
endif()

file(WRITE ${tree}/second.cpp "#include \"notes.h\"\n${second_without}")
check(0 --except ${WORK_DIR}/plain ${WORK_DIR}/plain 2)
if(NOT out MATCHES "all 1 compile lines .*left out: 1 files")
  message(FATAL_ERROR "check-compiles-alone --except did not leave out first.cpp")
endif()
