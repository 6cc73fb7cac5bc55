# Run by CTest (see SqTestDiscovery.cmake): lists a test program's tests and
# writes the CTest file that registers them, one test per suite and one per
# parameterised case. The list is taken again only when the program is newer
# than the file written from it.

function(sq_discover_tests_impl exe ctest_file workdir target)
  set(props ${ARGN})
  if(NOT EXISTS "${exe}")
    file(WRITE "${ctest_file}"
      "add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
      "set_tests_properties([==[${target}_NOT_BUILT]==] PROPERTIES WILL_FAIL FALSE)\n")
    return()
  endif()
  if(EXISTS "${ctest_file}" AND NOT "${exe}" IS_NEWER_THAN "${ctest_file}")
    return()
  endif()

  execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc
    TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} --gtest_list_tests ended with ${rc}:\n${listing}\n${errors}")
  endif()

  # The properties, as "PROPERTIES k1 v1 k2 v2" of bracket arguments.
  set(prop_text "")
  foreach(p IN LISTS props)
    string(APPEND prop_text " [==[${p}]==]")
  endforeach()

  set(out "")
  set(suite "")
  set(suite_has_tests FALSE)
  # A suite's line is "Suite." (with "  # TypeParam = ..." for a typed
  # suite); a case's line is "  Case" (with "  # GetParam() = ...").
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^ ")
      if(suite_has_tests)
        string(APPEND out "add_test([==[${suite}.*]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
                          "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]${prop_text})\n")
      endif()
      string(REGEX REPLACE "\\.( +#.*)?$" "" suite "${line}")
      set(suite_has_tests FALSE)
      continue()
    endif()
    string(STRIP "${line}" shown)
    string(REGEX REPLACE " +#.*$" "" case "${shown}")
    if(suite MATCHES "^DISABLED_|/DISABLED_" OR case MATCHES "^DISABLED_")
      continue()
    endif()
    if(suite MATCHES "/" OR case MATCHES "/")
      # Named without GoogleTest's "  # GetParam() = ..." note: CTest's
      # cost file splits its lines at spaces, so a name with one never
      # finds its cost and the slow case may start last.
      set(name "${suite}.${case}")
      string(APPEND out "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.${case}]==])\n"
                        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]${prop_text})\n")
    else()
      set(suite_has_tests TRUE)
    endif()
  endforeach()
  if(suite_has_tests)
    string(APPEND out "add_test([==[${suite}.*]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
                      "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]${prop_text})\n")
  endif()
  file(WRITE "${ctest_file}" "${out}")
endfunction()
