# A trace whose data points were damaged after writing: sordump shows the
# mismatch and warns but still reads it (exit 0); soranalyse and sor2pdf
# read it too and say so in their message, and soranalyse's output keeps a
# checksum that differs.
include(${CMAKE_CURRENT_LIST_DIR}/fresh_folder.cmake)
fresh_folder(sordump-damaged)
set(trace ${folder}/damaged.sor)
execute_process(COMMAND ${MAKER} --damaged ${trace} RESULT_VARIABLE made)
execute_process(COMMAND ${SORDUMP} ${trace} RESULT_VARIABLE dumped OUTPUT_VARIABLE text ERROR_VARIABLE message)
execute_process(COMMAND ${SORANALYSE} ${trace} ${folder}/analysed.sor RESULT_VARIABLE analysed
                OUTPUT_QUIET ERROR_VARIABLE analyseMessage)
execute_process(COMMAND ${SORDUMP} ${folder}/analysed.sor OUTPUT_VARIABLE analysedText ERROR_QUIET)
execute_process(COMMAND ${SOR2PDF} -o ${folder}/damaged.sor.pdf ${trace} RESULT_VARIABLE reported
                OUTPUT_QUIET ERROR_VARIABLE reportMessage)
file(REMOVE_RECURSE ${folder})
if(NOT made EQUAL 0)
  message(FATAL_ERROR "writing the fixture failed")
endif()
if(NOT dumped EQUAL 0 OR NOT analysed EQUAL 0 OR NOT reported EQUAL 0)
  message(FATAL_ERROR "a tool refused the damaged trace: sordump ${dumped}, soranalyse ${analysed}, sor2pdf ${reported}")
endif()
if(NOT text MATCHES "CRC verdict  = DOES NOT MATCH")
  message(FATAL_ERROR "the dump does not show the mismatch:\n${text}")
endif()
# The analysed trace is written with a checksum that still differs: the
# damage is carried on, never certified by a fresh value.
if(NOT analysedText MATCHES "CRC verdict  = DOES NOT MATCH")
  message(FATAL_ERROR "the analysed trace of a damaged file has a checksum that fits:\n${analysedText}")
endif()
foreach(tool sordump soranalyse sor2pdf)
  set(said ${message})
  if(tool STREQUAL soranalyse)
    set(said ${analyseMessage})
  elseif(tool STREQUAL sor2pdf)
    set(said ${reportMessage})
  endif()
  if(NOT said MATCHES "${tool}: [^\n]*damaged.sor: warning: checksum 0x[0-9A-F]+ stored, 0x[0-9A-F]+ computed")
    message(FATAL_ERROR "${tool} does not warn of the checksum: '${said}'")
  endif()
endforeach()
