# The one way tests are registered with CTest.
#
#   dez_add_test(GTEST target [THREADS] [TIMEOUT seconds])
#       every GoogleTest case of the program `target`, each a test of its own;
#   dez_add_test(NAME name [THREADS] [TIMEOUT seconds] COMMAND command...)
#       one test that runs a command (a program, or a CMake script).
#
# THREADS marks tests of a program that starts threads: scripts/sanitize.sh
# runs every test so marked (label "threads") under ThreadSanitizer.
include(GoogleTest)

function(dez_add_test)
  cmake_parse_arguments(arg "THREADS" "GTEST;NAME;TIMEOUT" "COMMAND" ${ARGN})
  set(properties "")
  if(arg_THREADS)
    list(APPEND properties LABELS threads)
  endif()
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_GTEST)
    if(properties)
      gtest_discover_tests(${arg_GTEST} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
      gtest_discover_tests(${arg_GTEST} DISCOVERY_TIMEOUT 60)
    endif()
  elseif(arg_NAME AND arg_COMMAND)
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    if(properties)
      set_tests_properties(${arg_NAME} PROPERTIES ${properties})
    endif()
  else()
    message(FATAL_ERROR "dez_add_test: give GTEST target, or NAME and COMMAND")
  endif()
endfunction()
