# `cmake --install`: the program folder as it is built (the program, its
# converter libraries, voices, string tables, menus, installation file and
# manuals, which the program looks for beside itself) goes to
# <prefix>/lib/sonquill; <prefix>/bin/sonquill links to the program there.
# The desktop entry, the icon and the song files' types let the desktop
# menu and file managers offer the program.
include(GNUInstallDirs)

set(SONQUILL_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/sonquill)
install(DIRECTORY ${SONQUILL_OUT_DIR}/ DESTINATION ${SONQUILL_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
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
