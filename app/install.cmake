# `cmake --install`: the program folder as it is built (the program, its
# converter libraries, voices, string tables, menus, installation file and
# manuals, which the program looks for beside itself) goes to
# <prefix>/lib/sonquill; <prefix>/bin/sonquill links to the program there.
# The desktop entry, the icon and the song files' types let the desktop
# menu and file managers offer the program.
include(GNUInstallDirs)

set(SONQUILL_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/sonquill)

# The program and its converter libraries, by their file names. The folder
# is installed as it is built, so an install run before the build ends (or
# a rule that leaves one out) would install a program folder without them
# and a link to nothing: the install fails instead, naming each file that
# is missing, once before anything is copied (the build folder) and once
# after (the installed folder).
set(_sq_needed)
foreach(_sq_target sonquill sonquill-window CnvZR3SMF CnvZR5SMF CnvZR3OrvaTunlet_SW CnvZR5OrvaTunlet_SW SmfFold)
  list(APPEND _sq_needed "$<TARGET_FILE_NAME:${_sq_target}>")
endforeach()
function(sq_install_require folder failure)
  install(CODE "
  set(_sq_missing)
  foreach(_sq_file ${_sq_needed})
    if(NOT EXISTS \"${folder}/\${_sq_file}\")
      list(APPEND _sq_missing \"\${_sq_file}\")
    endif()
  endforeach()
  if(_sq_missing)
    list(JOIN _sq_missing \", \" _sq_missing)
    message(FATAL_ERROR \"${failure}\")
  endif()
")
endfunction()
sq_install_require(${SONQUILL_OUT_DIR}
  "the build folder ${SONQUILL_OUT_DIR} lacks \${_sq_missing}: build the program (cmake --build) before installing it; nothing was installed")
install(DIRECTORY ${SONQUILL_OUT_DIR}/ DESTINATION ${SONQUILL_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
sq_install_require("\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SONQUILL_INSTALL_DIR}"
  "the installed program folder \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SONQUILL_INSTALL_DIR} lacks \${_sq_missing}: the install rules left it out")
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
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_layout PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
