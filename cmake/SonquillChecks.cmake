# Checks of the tree itself, run by CTest beside the tests (and by .ci/run
# before the build):
# - layer_check: no source includes a header of a layer above its own
#   (tools/check-layers over tools/layers);
# - layer_check_names_an_upward_include: the check fails on a core/ file
#   that includes an app/ header, and names the file;
# - layer_check_names_a_mode_number: the check (through
#   tools/check-mode-numbers) fails on each way round the chip-mode and
#   contents-class types it looks for, and names each;
# - mode_types_refuse_numbers: the compiler refuses each planted line of
#   cmake/mode_type_refusals.cpp, a bare number where a chip mode or
#   contents class belongs or one where a number belongs, and compiles the
#   named forms;
# - read_events_refuse_changes: the compiler refuses each change of a song's
#   event, list or timing that passes no gate of its events
#   (cmake/event_change_refusals.cpp), and compiles reading and changing
#   through the gate;
# - doc_path_check_names_a_missing_path: the check (through
#   tools/check-doc-paths) fails on a document that names a path the tree
#   does not hold, and names each;
# - doc_name_check_names_a_made_up_name: the check (through
#   tools/check-doc-names) fails on a document that names in `code` a name
#   the code does not hold, and names each;
# - doc_tag_check_names_a_raw_tag: the check (through tools/check-doc-tags)
#   fails on manual pages that hold raw HTML outside code, and names each:
#   single cases, and every form (a tag, a tag in an outer list item's
#   paragraph after a nested list, a comment, a processing instruction, a
#   declaration, a CDATA section) planted on a middle and on the last page
#   in both languages;
# - install_deps_plan: tools/install-deps would remove no package (skipped
#   where apt or its package lists are missing);
# - compiles_alone_check_names_a_file: tools/check-compiles-alone refuses a
#   build folder with batches and fails on a small tree whose file compiles
#   only in a batch, naming that file, also when another build compiled the
#   other file;
# - readme_install_check_names_a_failed_step: tools/check-readme-install
#   runs a small tree's Installing commands into its own folder and fails on
#   a command that fails, on a misspelt option CMake only warns of, on an
#   install without --prefix and on a program that writes no song file or
#   keeps no profile.
add_test(NAME layer_check COMMAND ${CMAKE_SOURCE_DIR}/tools/check-layers ${CMAKE_SOURCE_DIR})
add_test(NAME layer_check_names_an_upward_include
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/layer_check_case
          -P ${CMAKE_SOURCE_DIR}/cmake/check_layers_case.cmake)
add_test(NAME layer_check_names_a_mode_number
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/mode_number_case
          -P ${CMAKE_SOURCE_DIR}/cmake/check_mode_numbers_case.cmake)
add_test(NAME mode_types_refuse_numbers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DCXX=${CMAKE_CXX_COMPILER}
          -P ${CMAKE_SOURCE_DIR}/cmake/mode_type_refusals.cmake)
add_test(NAME read_events_refuse_changes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DCXX=${CMAKE_CXX_COMPILER}
          -P ${CMAKE_SOURCE_DIR}/cmake/event_change_refusals.cmake)
add_test(NAME doc_path_check_names_a_missing_path
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/doc_path_case
          -P ${CMAKE_SOURCE_DIR}/cmake/check_doc_paths_case.cmake)
add_test(NAME doc_name_check_names_a_made_up_name
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/doc_name_case
          -P ${CMAKE_SOURCE_DIR}/cmake/check_doc_names_case.cmake)
add_test(NAME doc_tag_check_names_a_raw_tag
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/doc_tag_case
          -P ${CMAKE_SOURCE_DIR}/cmake/check_doc_tags_case.cmake)
add_test(NAME install_deps_plan COMMAND ${CMAKE_SOURCE_DIR}/tools/check-install-deps)
set_tests_properties(install_deps_plan PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME compiles_alone_check_names_a_file
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/compiles_alone_case
          -DCXX=${CMAKE_CXX_COMPILER} -P ${CMAKE_SOURCE_DIR}/cmake/check_compiles_alone_case.cmake)
add_test(NAME readme_install_check_names_a_failed_step
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/readme_install_case
          -P ${CMAKE_SOURCE_DIR}/cmake/check_readme_install_case.cmake)
