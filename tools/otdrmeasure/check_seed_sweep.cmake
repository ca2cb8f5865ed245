# Measures the default simulated link (8 km at 0.19 dB/km: 1.52 dB end to
# end) once per seed FIRST..LAST: every measurement must report the link's
# end-to-end loss within 0.3 dB and exactly one end event, and none a doubled
# reflection. Some seeds once gave about -50 dB or a doubled end reflection.
set(expected 1.52)
set(failures "")
string(RANDOM LENGTH 8 tag)
set(out "${WORK}/seed-sweep-${FIRST}-${tag}")
foreach(seed RANGE ${FIRST} ${LAST})
  execute_process(COMMAND ${OTDRMEASURE} --seed ${seed} --out ${out}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  file(REMOVE_RECURSE ${out})
  if(NOT rc EQUAL 0)
    list(APPEND failures "seed ${seed}: exit ${rc} ${err}")
    continue()
  endif()
  if(NOT text MATCHES "end-to-end loss (-?[0-9.]+) dB")
    list(APPEND failures "seed ${seed}: no end-to-end loss")
    continue()
  endif()
  set(loss ${CMAKE_MATCH_1})
  # CMake has no floating point: compare in thousandths.
  string(REGEX REPLACE "^(-?)([0-9]+)\\.([0-9][0-9][0-9]).*" "\\1\\2\\3" milli "${loss}")
  math(EXPR off "${milli} - 1520")
  if(off LESS -300 OR off GREATER 300)
    list(APPEND failures "seed ${seed}: end-to-end loss ${loss} dB")
  endif()
  # Event lines end in their code: a second letter E or O marks the end (a
  # clipped reflectance reads ">" and its bound).
  string(REGEX MATCHALL "\n +[0-9]+ +[-0-9.]+ +[-0-9.]+ +>?[-0-9.]+ +[-0-9.]+ [0-9][EO][0-9A-Z]+" ends "${text}")
  list(LENGTH ends endCount)
  if(NOT endCount EQUAL 1)
    list(APPEND failures "seed ${seed}: ${endCount} end events")
  endif()
  if(text MATCHES "[Dd]oubled")
    list(APPEND failures "seed ${seed}: doubled reflection")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
