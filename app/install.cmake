# `cmake --install`: the program folder as it is built (the program, its
# converter libraries, voices, string tables, menus, installation file and
# manuals, which the program looks for beside itself) goes to
# <prefix>/lib/sonquill; <prefix>/bin/sonquill links to the program there.
# The desktop entry, the icon and the song files' types let the desktop
# menu and file managers offer the program.
include(GNUInstallDirs)

set(SONQUILL_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/sonquill)

# What the installed program needs from its folder to start and to convert,
# in every chip mode, contents class and language, by its name there. The
# chip mode is a profile setting, so one installation serves every chip
# mode and needs each mode's default voices. The names come from the lists
# of the targets and files that make them (the converter libraries'
# target, the default voices', the string tables and menus app/app.cmake
# copies), so that a file one of them makes later is checked as well.
# Left out, as the program reads them only when they are there or only on
# a user's command: the user's own default voices (Def*U.vz3, Def*U.vz5),
# the manuals (Help), and the outside libraries.
# The programs and libraries the system loads...
set(_sq_needed_programs)
get_target_property(_sq_libraries sq_converter_libraries MANUALLY_ADDED_DEPENDENCIES)
# The MIDI ports' module: without it a profile whose output is a MIDI
# device finds no device and the start fails.
foreach(_sq_target sonquill sonquill-window ${_sq_libraries} SqMidiSequencer)
  list(APPEND _sq_needed_programs "$<TARGET_FILE_NAME:${_sq_target}>")
endforeach()
# ... and the files the start reads whole.
set(_sq_needed_read ZR5_AT.ini)
get_property(_sq_voices GLOBAL PROPERTY SQ_DEFAULT_VOICE_FILES)
foreach(_sq_file ${_sq_voices})
  get_filename_component(_sq_name ${_sq_file} NAME)
  list(APPEND _sq_needed_read ${_sq_name})
endforeach()
foreach(_sq_file ${_sq_string_tables})
  get_filename_component(_sq_name ${_sq_file} NAME)
  list(APPEND _sq_needed_read strings/${_sq_name})
endforeach()
foreach(_sq_file ${_sq_menu_files})
  get_filename_component(_sq_name ${_sq_file} NAME)
  list(APPEND _sq_needed_read menus/${_sq_name})
endforeach()
if(NOT _sq_libraries OR NOT _sq_voices OR NOT _sq_string_tables OR NOT _sq_menu_files)
  message(FATAL_ERROR "app/install.cmake finds no list of the converter libraries, default voices, string tables or menus")
endif()
set(_sq_needed ${_sq_needed_programs} ${_sq_needed_read})

# The start's bound of a whole-file read, taken from where the program
# keeps it, so that the install and the start cannot judge sizes apart.
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/file_bytes.h _sq_limit_line REGEX "kDefaultFileReadLimit = ")
if(NOT _sq_limit_line MATCHES "kDefaultFileReadLimit = std::size_t\\(([0-9]+)\\) << ([0-9]+)")
  message(FATAL_ERROR "app/install.cmake does not find the start's read limit (kDefaultFileReadLimit) in platform/file_bytes.h")
endif()
math(EXPR SONQUILL_READ_LIMIT "${CMAKE_MATCH_1} << ${CMAKE_MATCH_2}")

# The folder is installed as it is built, so an install run before the
# build ends, a file damaged in the build folder (or a rule that leaves a
# file out, a copy that fails) would install a program that cannot start:
# the install fails instead, judging each file as the start judges it
# (app/needed_files.cmake) and naming every file that cannot serve with
# why, in one message, once before anything is copied (the build folder)
# and once after (the installed folder, before the link in bin/ is made).
# A folder that is missing is named once, not by each file the program
# reads in it. The build folder's refusal ends with what mends each kind of
# fault it names (a build makes a missing file, but does not replace a
# folder in a file's place, nor remake a damaged file newer than its
# source).
set(_sq_require_template [=[
  include("@_sq_judge@")
  sq_judge_needed_files("@_sq_folder@" @SONQUILL_READ_LIMIT@ _sq_faults
                        PROGRAMS @_sq_needed_programs@ READ @_sq_needed_read@)
  if(_sq_faults)
    list(JOIN _sq_faults "\n  " _sq_faults)
    list(JOIN _sq_faults_ADVICE "\n" _sq_advice)
    message(FATAL_ERROR "@_sq_failure@")
  endif()
]=])
function(sq_install_require _sq_folder _sq_failure)
  set(_sq_judge ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/needed_files.cmake)
  string(CONFIGURE "${_sq_require_template}" _sq_code @ONLY)
  install(CODE "${_sq_code}")
endfunction()
sq_install_require(${SONQUILL_OUT_DIR}
  "the build folder ${SONQUILL_OUT_DIR} cannot serve the program, so nothing was installed:\n  \${_sq_faults}\n\${_sq_advice}")
install(DIRECTORY ${SONQUILL_OUT_DIR}/ DESTINATION ${SONQUILL_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
sq_install_require("\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SONQUILL_INSTALL_DIR}"
  "the installed program folder \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SONQUILL_INSTALL_DIR} cannot serve the program, so it was not linked in bin/:\n  \${_sq_faults}\nThe install rules left a file out or the copy failed.")
install(CODE "
  set(_sq_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_sq_bin}\")
  file(RELATIVE_PATH _sq_target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
       \"\${CMAKE_INSTALL_PREFIX}/${SONQUILL_INSTALL_DIR}/sonquill\")
  file(REMOVE \"\${_sq_bin}/sonquill\")
  file(CREATE_LINK \"\${_sq_target}\" \"\${_sq_bin}/sonquill\" SYMBOLIC)
  message(STATUS \"Linking: \${_sq_bin}/sonquill -> \${_sq_target}\")
")

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/sonquill.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/sonquill-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME sonquill.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/sonquill.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(SONQUILL_TESTS)
  add_test(NAME install_layout
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                   ${SONQUILL_READ_LIMIT})
  set_tests_properties(install_layout PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
  # The window starts of the test below run as on a machine with a MIDI
  # sequencer (they load the MIDI ports' module), which a test machine need
  # not have: this library, loaded before the program, makes one seem there.
  # It is not instrumented: it is loaded before the sanitizers' runtime.
  add_library(sq_sequencer_present MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/sequencer_present.c)
  target_compile_options(sq_sequencer_present PRIVATE -fno-sanitize=all)
  target_link_options(sq_sequencer_present PRIVATE -fno-sanitize=all)
  target_link_libraries(sq_sequencer_present PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(sq_sequencer_present PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The list above is all a batch run needs, in every chip mode.
  add_test(NAME install_needs_suffice
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/needed_files_check.sh ${SONQUILL_OUT_DIR} ${CMAKE_SOURCE_DIR}
                   ${SONQUILL_READ_LIMIT} $<TARGET_FILE:sq_sequencer_present> ${_sq_needed})
endif()
