# Registers a GoogleTest binary with CTest. Native builds list every test
# case; cross builds run the whole binary once under Wine (the emulator),
# where each start costs a second or more.
include(GoogleTest)

function(trellan_add_gtest target)
  cmake_parse_arguments(T "" "PREFIX" "ARGS;ENVIRONMENT" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME wine.${T_PREFIX}${target} COMMAND ${target} ${T_ARGS})
    if(T_ENVIRONMENT)
      set_tests_properties(wine.${T_PREFIX}${target} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
  else()
    set(_props)
    if(T_ENVIRONMENT)
      set(_props PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${T_PREFIX}" EXTRA_ARGS ${T_ARGS} ${_props})
  endif()
endfunction()

# Registers a CTest command that reads one of the host's own files (under
# TRELLAN_TESTDATA_DIR, kept beside the repository, never in it). When the file
# is not there, as in a fresh clone, the test is still listed and skipped with
# its reason, the way the GoogleTest cases on those files skip.
#   trellan_add_testdata_test(NAME name FILE path COMMAND command args...)
function(trellan_add_testdata_test)
  cmake_parse_arguments(T "" "NAME;FILE" "COMMAND" ${ARGN})
  if(EXISTS "${T_FILE}")
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  else()
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_COMMAND} -E echo "host test data not found: ${T_FILE}")
    set_tests_properties(${T_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "host test data not found")
  endif()
endfunction()
