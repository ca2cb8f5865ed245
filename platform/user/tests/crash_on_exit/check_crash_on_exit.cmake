# Runs winrun with a script whose steps all pass against a program that
# crashes after its window has closed: the run fails and names the signal.
# The same program ending with code 0 passes.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${WINRUN} --out ${OUT}/crash --script ${SCRIPT} ${PROGRAM} crash
  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "winrun ended with ${result}, not 1, for a program that crashed:\n${output}\n${error}")
endif()
string(FIND "${error}" "ended by signal 11" named)
if(named EQUAL -1)
  message(FATAL_ERROR "the failure does not name the signal:\n${error}")
endif()
execute_process(COMMAND ${WINRUN} --out ${OUT}/exit --script ${SCRIPT} ${PROGRAM}
  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "winrun ended with ${result}, not 0, for a program that ended well:\n${output}\n${error}")
endif()
