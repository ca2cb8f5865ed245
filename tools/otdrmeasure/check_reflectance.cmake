# Measures one link (LINK, or the default link without it) and compares the
# reflectances of its table with the link's own: EVENTS lists
# "number:reflectance" pairs (dB), each to be read within TOLERANCE_MILLI
# thousandths of a dB. The trace once kept the settings' backscatter
# coefficient, not the fibre's, and every reflectance at 1550 nm read 1.7 dB
# too strong. BOUNDS lists the events whose peak the receiver clips: their
# reflectance reads as a bound, ">" and the number, coded 2.
string(RANDOM LENGTH 8 tag)
set(out "${WORK}/reflectance-${tag}")
set(link "")
if(LINK)
  set(link --link ${LINK})
endif()
execute_process(COMMAND ${OTDRMEASURE} ${link} --out ${out}
                RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
file(REMOVE_RECURSE ${out})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "otdrmeasure: exit ${rc} ${err}")
endif()
set(failures "")
foreach(pair ${EVENTS})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 number)
  list(GET pair 1 expected)
  # Event lines: number, km, loss, reflectance, dB/km, code.
  if(NOT text MATCHES "\n +${number} +[-0-9.]+ +[-0-9.]+ +(-?[0-9]+\\.[0-9][0-9][0-9]) +[-0-9.]+ [0-9]")
    list(APPEND failures "event ${number}: not in the table")
    continue()
  endif()
  set(found ${CMAKE_MATCH_1})
  # CMake has no floating point: compare in thousandths.
  string(REGEX REPLACE "^(-?)([0-9]+)\\.([0-9][0-9][0-9])$" "\\1\\2\\3" milli "${found}")
  string(REGEX REPLACE "^(-?)([0-9]+)\\.([0-9][0-9][0-9])$" "\\1\\2\\3" want "${expected}")
  math(EXPR off "${milli} - (${want})")
  if(off LESS -${TOLERANCE_MILLI} OR off GREATER ${TOLERANCE_MILLI})
    list(APPEND failures "event ${number}: reflectance ${found} dB, the link's ${expected} dB")
  endif()
endforeach()
foreach(number ${BOUNDS})
  if(NOT text MATCHES "\n +${number} +[-0-9.]+ +[-0-9.]+ +>-?[0-9]+\\.[0-9][0-9][0-9] +[-0-9.]+ 2")
    list(APPEND failures "event ${number}: not a saturated bound")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}\n${text}")
endif()
