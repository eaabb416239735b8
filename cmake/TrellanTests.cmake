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
