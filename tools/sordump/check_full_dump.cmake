# Writes the all-blocks fixture into a fresh temporary folder, dumps it with
# sordump and checks that the dump shows every block.
include(${CMAKE_CURRENT_LIST_DIR}/fresh_folder.cmake)
fresh_folder(sordump-full)
set(trace ${folder}/all-blocks.sor)
execute_process(COMMAND ${MAKER} ${trace} RESULT_VARIABLE made)
execute_process(COMMAND ${SORDUMP} ${trace} RESULT_VARIABLE dumped OUTPUT_VARIABLE text)
file(REMOVE_RECURSE ${folder})
if(NOT made EQUAL 0)
  message(FATAL_ERROR "writing the fixture failed")
endif()
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "sordump failed on the fixture")
endif()
foreach(title "// Map" "// GeneralParameters" "// SupplierParameters" "// FixedParameters"
              "// KeyEvents" "// LinkParameters" "// TSorBlockRFTSParameters" "// TRFTSLevel"
              "// TRFTSUniversalParameter" "// TSorBlockRFTSEvents" "// TSorBlockRFTSEvents1E"
              "// TSorBlockEmbData" "// TEmbData1E" "// ZRVEvents" "// ZRVParameters" "// DataPoints"
              "// Special" "// CRC" "Description='SOR'" "Description='RFTSEVENTS'" "Description='AFC'"
              "CMT = 'reference'")
  string(FIND "${text}" "${title}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump lacks ${title}")
  endif()
endforeach()
