# Dumps another maker's file twice: the two dumps are the same, show the
# event positions and user offset as stored, the blocks the file lists and
# no block of this program's own that the file lacks.
execute_process(COMMAND ${SORDUMP} ${TRACE} RESULT_VARIABLE first OUTPUT_VARIABLE text)
execute_process(COMMAND ${SORDUMP} ${TRACE} RESULT_VARIABLE second OUTPUT_VARIABLE again)
if(NOT first EQUAL 0 OR NOT second EQUAL 0)
  message(FATAL_ERROR "sordump failed on ${TRACE}")
endif()
if(NOT text STREQUAL again)
  message(FATAL_ERROR "two dumps of one file differ")
endif()
foreach(wanted "UO  = 24641\n" "EPT = 182802\n" "// Special" "CRC verdict  = matches"
               "every event, marker and landmark position + 24641")
  string(FIND "${text}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump lacks '${wanted}'")
  endif()
endforeach()
foreach(unwanted "// ZRVParameters" "// ZRVEvents" "// TSorBlockEmbData" "// TSorBlockRFTSParameters" "LDTS"
                 "// LinkParameters")
  string(FIND "${text}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the dump shows '${unwanted}', which the file does not hold")
  endif()
endforeach()
