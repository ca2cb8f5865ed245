# Makes a fresh folder under the temporary folder (TMPDIR, else /tmp) for a
# test script and sets folder to it; the script removes it at its end.
#   fresh_folder(prefix)
function(fresh_folder prefix)
  if(DEFINED ENV{TMPDIR})
    set(base $ENV{TMPDIR})
  else()
    set(base /tmp)
  endif()
  string(RANDOM LENGTH 10 tag)
  set(folder ${base}/${prefix}-${tag} PARENT_SCOPE)
  file(MAKE_DIRECTORY ${base}/${prefix}-${tag})
endfunction()
