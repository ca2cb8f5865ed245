# winrun's command line: --help prints the usage on standard output and
# ends with 0 before any program runs; a wrong command line says what is
# wrong in one line, points to --help and ends with 2.
execute_process(COMMAND ${WINRUN} --help RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error
  TIMEOUT 30)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "winrun --help ended with ${result}:\n${output}\n${error}")
endif()
foreach(expected "Usage: winrun" "--virtual-clock" "winrun --script")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "winrun --help does not print \"${expected}\":\n${output}")
  endif()
endforeach()
if(NOT error STREQUAL "")
  message(FATAL_ERROR "winrun --help wrote to standard error:\n${error}")
endif()
# Help among other options, before the program.
execute_process(COMMAND ${WINRUN} --out somewhere -h --script none.winrun ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE output TIMEOUT 30)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "winrun -h among options ended with ${result}")
endif()

execute_process(COMMAND ${WINRUN} --frobnicate --script none.winrun ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 30)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "an unknown option ended with ${result}, not 2")
endif()
if(NOT error STREQUAL "winrun: unknown option '--frobnicate'\nTry 'winrun --help'.\n")
  message(FATAL_ERROR "an unknown option is answered with:\n${error}")
endif()
if(NOT output STREQUAL "")
  message(FATAL_ERROR "an unknown option printed on standard output:\n${output}")
endif()
