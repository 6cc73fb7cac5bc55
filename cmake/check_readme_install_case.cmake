# Small trees whose README's Installing commands build and install a stand-in
# program: tools/check-readme-install must run the commands as written but
# install into its own folder, and fail, naming the step, when a command
# fails, when CMake warns of a variable the project does not use (a
# misspelt option), when the commands name no --prefix, and when the
# installed program writes no song file or keeps no profile
# (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P this file).
file(REMOVE_RECURSE ${WORK_DIR})

# The stand-in program converts as the real one does: it writes the file of
# OUTPUT:, prints its path and keeps its profile in $XDG_CONFIG_HOME (its
# home's .config when unset or empty). LOSES names what a broken one skips.
set(program [=[#!/bin/sh
song=$1
out=${2#OUTPUT:}
config=${XDG_CONFIG_HOME:-$HOME/.config}
case " @LOSES@ " in *" profile "*) ;; *) mkdir -p "$config/Sonquill" && : >"$config/Sonquill/Tavrin.ini" ;; esac
case " @LOSES@ " in *" output "*) ;; *) cp "$song" "$out" ;; esac
echo "$out"
]=])

# make_tree(<name> <install command> [LOSES <what...>] [BUILD <build command>]
#           [CONFIGURE <configure command>])
function(make_tree name install)
  cmake_parse_arguments(ARG "" "BUILD;CONFIGURE" "LOSES" ${ARGN})
  if(NOT ARG_BUILD)
    set(ARG_BUILD "cmake --build build")
  endif()
  if(NOT ARG_CONFIGURE)
    set(ARG_CONFIGURE "cmake -S . -B build -G Ninja")
  endif()
  set(tree ${WORK_DIR}/${name})
  string(REPLACE ";" " " LOSES "${ARG_LOSES}")
  string(CONFIGURE "${program}" text @ONLY)
  file(WRITE ${tree}/sonquill.sh "${text}")
  file(WRITE ${tree}/examples/song.mid "MThd")
  file(WRITE ${tree}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(InstallCase NONE)
install(PROGRAMS sonquill.sh DESTINATION bin RENAME sonquill)
]=])
  file(WRITE ${tree}/README.md "# Tree

## Installing

    ${ARG_CONFIGURE}
    ${ARG_BUILD}
    ${install}

Then run it.

    sonquill song.mid

## Next
")
endfunction()

# check(<name> <expected status> <expected text>)
function(check name expected text)
  execute_process(COMMAND ${SOURCE_DIR}/tools/check-readme-install ${WORK_DIR}/${name}-work ${WORK_DIR}/${name}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  message(STATUS "check-readme-install on ${name}: ${result}\n${out}${err}")
  if(expected EQUAL 0 AND NOT result EQUAL 0 OR NOT expected EQUAL 0 AND result EQUAL 0)
    message(FATAL_ERROR "check-readme-install on ${name} ended with ${result}")
  endif()
  if(NOT "${out}${err}" MATCHES "${text}")
    message(FATAL_ERROR "check-readme-install on ${name} did not say: ${text}")
  endif()
  if(out MATCHES "sonquill song.mid")
    message(FATAL_ERROR "check-readme-install ran a command of another block")
  endif()
endfunction()

make_tree(sound "sudo cmake --install build --prefix /usr/local")
check(sound 0 "run as: cmake --install build --prefix ${WORK_DIR}/sound-work/prefix")
if(NOT EXISTS ${WORK_DIR}/sound-work/prefix/bin/sonquill)
  message(FATAL_ERROR "check-readme-install did not install into its own folder")
endif()
foreach(run unset empty)
  if(NOT EXISTS ${WORK_DIR}/sound-work/home-${run}/.config/Sonquill/Tavrin.ini)
    message(FATAL_ERROR "the program's run with XDG_CONFIG_HOME ${run} had not its own home")
  endif()
endforeach()

make_tree(failing-build "sudo cmake --install build --prefix /usr/local" BUILD "cmake --build build --target no_such_target")
check(failing-build 1 "the README's command failed with status [0-9]+: cmake --build build --target no_such_target")

# A misspelt option, which CMake only warns of: the build would be another
# than the README promises.
make_tree(misspelt-option "sudo cmake --install build --prefix /usr/local"
  CONFIGURE "cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYP=Release")
check(misspelt-option 1
  "sets variables the project does not use [(]CMAKE_BUILD_TYP[)]: cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYP=Release")

make_tree(no-prefix "sudo cmake --install build")
check(no-prefix 1 "names no --prefix")

make_tree(no-output "cmake --install build --prefix=/usr/local" LOSES output)
check(no-output 1 "wrote no .*/out-unset/song.tnf")

make_tree(no-profile "cmake --install build --prefix /usr/local" LOSES profile)
check(no-profile 1 "kept no profile")

# A work folder the check did not make is not emptied.
file(WRITE ${WORK_DIR}/foreign/keep.txt "mine")
execute_process(COMMAND ${SOURCE_DIR}/tools/check-readme-install ${WORK_DIR}/foreign ${WORK_DIR}/sound
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)
if(result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/foreign/keep.txt)
  message(FATAL_ERROR "check-readme-install emptied a folder it did not make")
endif()
