# The files the installed program needs in its folder, judged as its start
# judges them: the install (app/install.cmake) refuses a folder that the
# start would refuse, and its tests run this file on its own:
#
#   cmake -DFOLDER=<folder> -DREAD_LIMIT=<bytes> -DPROGRAMS=<names> -DREAD=<names>
#         -P app/needed_files.cmake
#
# prints one line "<name>: <reason>" for each file that cannot serve and
# fails when there is one.
#
# sq_judge_needed_files(<folder> <read limit> <out-var> PROGRAMS <name>... READ <name>...)
# sets <out-var> to the list of "<name>: <reason>", in the order of the
# names; a folder the names lie in that is missing is named once, with its
# "/". PROGRAMS are loaded by the system (the programs and libraries): each
# must be a file that is not empty. READ are read whole by the start (the
# installation file, the default voices, string tables and menus): each
# must also hold at most <read limit> bytes (the start's bound of a read,
# platform/file_bytes.h), and the default voice files must hold what their
# readers take (below). The reasons are the start's own words.

# The functions keep the policies of the project's CMake version wherever
# they are included (the install scripts run with CMake's oldest ones).
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Big-endian number of the hex digits `hex` from byte `at`, `count` bytes.
function(_sq_hex_number hex at count out)
  math(EXPR _from "${at} * 2")
  math(EXPR _length "${count} * 2")
  string(SUBSTRING "${hex}" ${_from} ${_length} _digits)
  math(EXPR _value "0x${_digits}")
  set(${out} ${_value} PARENT_SCOPE)
endfunction()

# The ZR-1 voice table (docs/formats/zr1-voice-table.md): exactly 128
# records of 32 bytes, each a voice the program could have written, as
# ReadZr1VoiceTable (formats/zr1_voice_table.cpp) takes them.
function(_sq_zr1_table_fault path size out)
  set(${out} "" PARENT_SCOPE)
  if(NOT size EQUAL 4096)
    set(${out} "its file format is illegal (${size} bytes, where 128 voices take 4096)" PARENT_SCOPE)
    return()
  endif()
  file(READ "${path}" _hex HEX)
  foreach(_record RANGE 127)
    math(EXPR _at "${_record} * 32")
    math(EXPR _index_at "${_at} + 1")
    _sq_hex_number("${_hex}" ${_index_at} 1 _index)
    set(_why)
    if(_index GREATER 127)
      set(_why "names slot ${_index}")
    else()
      # The name: 17 bytes, the last zero, nothing after its end.
      set(_ended FALSE)
      foreach(_n RANGE 16)
        math(EXPR _byte_at "${_at} + 2 + ${_n}")
        _sq_hex_number("${_hex}" ${_byte_at} 1 _byte)
        if(_byte EQUAL 0)
          set(_ended TRUE)
        elseif(_ended OR _n EQUAL 16)
          set(_why "has a name of 17 bytes or with bytes after its end")
          break()
        endif()
      endforeach()
    endif()
    if(NOT _why)
      math(EXPR _last_at "${_at} + 31")
      _sq_hex_number("${_hex}" ${_last_at} 1 _last)
      math(EXPR _basic "${_last} & 15")
      foreach(_range RANGE 3)
        math(EXPR _range_at "${_at} + 27 + ${_range}")
        _sq_hex_number("${_hex}" ${_range_at} 1 _multiples)
        math(EXPR _over "${_multiples} & 136") # 0x88: a multiplier above 7
        if(_over)
          set(_why "has a multiplier above 7")
          break()
        endif()
        if(_range EQUAL _basic)
          set(_basic_multiples ${_multiples})
        endif()
      endforeach()
    endif()
    if(NOT _why AND _basic GREATER 3)
      set(_why "has basic key range ${_basic}")
    endif()
    if(NOT _why)
      math(EXPR _modulator_at "${_at} + 19")
      math(EXPR _carrier_at "${_at} + 23")
      _sq_hex_number("${_hex}" ${_modulator_at} 1 _modulator)
      _sq_hex_number("${_hex}" ${_carrier_at} 1 _carrier)
      math(EXPR _modulator "${_modulator} >> 5")
      math(EXPR _carrier "${_carrier} >> 5")
      math(EXPR _modulator_range "${_basic_multiples} >> 4")
      math(EXPR _carrier_range "${_basic_multiples} & 15")
      if(NOT _modulator EQUAL _modulator_range OR NOT _carrier EQUAL _carrier_range)
        set(_why "has operator words without the multipliers of its basic key range")
      endif()
    endif()
    if(_why)
      set(${out} "its file format is illegal (record ${_record} ${_why})" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The chunks of a voice file: a 4-byte id and a 32-bit big-endian body
# size, then the body. Sets <out> to the fault its reader refuses the file
# for, or to empty (the chunks' contents are left to the program):
# - ZR-2 voices (".vzr", docs/formats/zr2-voice-file.md): one chunk inside
#   the file, "FM  " with a body of whole 42-byte voices or "ADP " with
#   sub-chunks that fill it ("FMT " ones of whole 24-byte entries); bytes
#   after it are not read.
# - ZR-5 voice sets (".vz5", docs/formats/tool-chunk-files.md): chunks one
#   after another up to the end of the file, each kind once; chunks of
#   other kinds are passed over.
# - ZR-3 voice sets (".vz3", docs/formats/voice-set-vz3.md): the first
#   chunk whole and of a known kind, and each kind once. The reader keeps
#   what it read when a later chunk is cut short or of another kind (the
#   start takes such a file), so the walk ends there as the reader's does.
function(_sq_voice_chunks_fault path size kind out)
  set(${out} "" PARENT_SCOPE)
  if(kind STREQUAL "vzr")
    set(_ids "464D2020;41445020") # "FM  ", "ADP "
  elseif(kind STREQUAL "vz3")
    set(_ids "464D5A33;57565A33;46575A33") # FMZ3, WVZ3, FWZ3
  else()
    set(_ids "564F5A35;57565A35;46575A35;47565A35") # VOZ5, WVZ5, FWZ5, GVZ5
  endif()
  set(_seen)
  set(_at 0)
  while(_at LESS size)
    math(EXPR _left "${size} - ${_at}")
    set(_why)
    if(_left LESS 8)
      set(_why "${_left} bytes at ${_at}, too few for a chunk")
    else()
      file(READ "${path}" _head OFFSET ${_at} LIMIT 8 HEX)
      string(TOUPPER "${_head}" _head)
      string(SUBSTRING "${_head}" 0 8 _id)
      _sq_hex_number("${_head}" 4 4 _body)
      math(EXPR _left "${_left} - 8")
      if(_body GREATER _left)
        set(_why "the chunk at ${_at} runs past the end of the file")
      elseif(NOT _id IN_LIST _ids AND NOT kind STREQUAL "vz5")
        set(_why "no chunk of its kind at ${_at}")
      endif()
    endif()
    if(_why)
      if(kind STREQUAL "vz3" AND _seen)
        return()
      endif()
      set(${out} "its file format is illegal (${_why})" PARENT_SCOPE)
      return()
    endif()
    if(_id IN_LIST _ids)
      if(_id IN_LIST _seen)
        set(${out} "its file format is illegal (a second chunk of one kind at ${_at})" PARENT_SCOPE)
        return()
      endif()
      list(APPEND _seen ${_id})
    endif()
    if(kind STREQUAL "vzr")
      if(_id STREQUAL "464D2020")
        math(EXPR _whole "${_body} % 42")
        if(_whole)
          set(${out} "its file format is illegal (its voices are not whole)" PARENT_SCOPE)
        endif()
        return()
      endif()
      # "ADP ": sub-chunks up to the end of the body, "FMT " ones of whole
      # 24-byte entries.
      math(EXPR _end "8 + ${_body}")
      set(_sub 8)
      while(_sub LESS _end)
        math(EXPR _inside "${_end} - ${_sub} - 8")
        if(_inside LESS 0)
          set(${out} "its file format is illegal (a part of the chunk runs past its end)" PARENT_SCOPE)
          return()
        endif()
        file(READ "${path}" _part OFFSET ${_sub} LIMIT 8 HEX)
        string(TOUPPER "${_part}" _part)
        string(SUBSTRING "${_part}" 0 8 _part_id)
        _sq_hex_number("${_part}" 4 4 _part_body)
        math(EXPR _whole "${_part_body} % 24")
        if(_part_body GREATER _inside OR (_part_id STREQUAL "464D5420" AND _whole))
          set(${out} "its file format is illegal (a part of the chunk runs past its end or is not whole)" PARENT_SCOPE)
          return()
        endif()
        math(EXPR _sub "${_sub} + 8 + ${_part_body}")
      endwhile()
      return()
    endif()
    math(EXPR _at "${_at} + 8 + ${_body}")
  endwhile()
endfunction()

function(sq_judge_needed_files folder limit out)
  cmake_parse_arguments(PARSE_ARGV 3 _sq "" "" "PROGRAMS;READ")
  math(EXPR _megabytes "${limit} >> 20")
  set(_faults)
  set(_folders)
  foreach(_name IN LISTS _sq_PROGRAMS _sq_READ)
    set(_path "${folder}/${_name}")
    get_filename_component(_dir "${_name}" DIRECTORY)
    set(_why)
    if(_dir AND NOT IS_DIRECTORY "${folder}/${_dir}")
      if(NOT _dir IN_LIST _folders)
        list(APPEND _folders "${_dir}")
        if(EXISTS "${folder}/${_dir}")
          list(APPEND _faults "${_dir}/: it is not a folder")
        else()
          list(APPEND _faults "${_dir}/: it is missing")
        endif()
      endif()
      continue()
    elseif(NOT EXISTS "${_path}")
      set(_why "it is missing")
    elseif(IS_DIRECTORY "${_path}")
      set(_why "it is a folder")
    else()
      file(SIZE "${_path}" _size)
      if(_size EQUAL 0)
        set(_why "it is empty")
      elseif(_name IN_LIST _sq_READ AND _size GREATER limit)
        set(_why "it is larger than ${_megabytes} MB")
      elseif(_name STREQUAL "DefaultVoice.dat")
        _sq_zr1_table_fault("${_path}" ${_size} _why)
      elseif(_name MATCHES "^Def.*\\.(vzr|vz3|vz5)$")
        _sq_voice_chunks_fault("${_path}" ${_size} ${CMAKE_MATCH_1} _why)
      endif()
    endif()
    if(_why)
      list(APPEND _faults "${_name}: ${_why}")
    endif()
  endforeach()
  set(${out} "${_faults}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  sq_judge_needed_files("${FOLDER}" "${READ_LIMIT}" _sq_faults PROGRAMS ${PROGRAMS} READ ${READ})
  foreach(_sq_fault IN LISTS _sq_faults)
    message("${_sq_fault}")
  endforeach()
  if(_sq_faults)
    message(FATAL_ERROR "${FOLDER} cannot serve the program")
  endif()
endif()
