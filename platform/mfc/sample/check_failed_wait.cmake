# Runs winrun with a script whose wait fails and checks how it fails:
# exit code 1, the wait named in the message, the screen saved.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${WINRUN} --out ${OUT} --script ${SCRIPT} ${PROGRAM}
  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "winrun ended with ${result}, not 1:\n${output}\n${error}")
endif()
string(FIND "${error}" "caption=\"No such window\"" named)
if(named EQUAL -1)
  message(FATAL_ERROR "the failure does not name the wait:\n${error}")
endif()
string(FIND "${error}" "failure.png" saved)
if(saved EQUAL -1 OR NOT EXISTS ${OUT}/failure.png)
  message(FATAL_ERROR "the screen was not saved:\n${error}")
endif()
