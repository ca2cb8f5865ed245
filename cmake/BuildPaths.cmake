# Paths into this checkout's source and build trees, handed to a target as
# constants. As -D flags they would put the checkout's absolute folder into
# the command line of every translation unit, so a clone in another folder
# could reuse nothing of theirs from the shared compiler cache. Here they are
# defined in one generated source file per target; the header the target's
# sources see only declares them and is the same in every clone.
#
# Takes the arguments of target_compile_definitions: NAME="text" entries
# become `extern const char NAME[]`, any other entry stays a definition.
function(project_build_paths target)
  foreach(entry IN LISTS ARGN)
    if(entry STREQUAL "PRIVATE")
      continue()
    endif()
    if(entry MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=\"(.*)\"$")
      set_property(TARGET ${target} APPEND PROPERTY PROJECT_BUILD_PATH_DECLS
        "extern const char ${CMAKE_MATCH_1}[]")
      set_property(TARGET ${target} APPEND PROPERTY PROJECT_BUILD_PATH_DEFS
        "extern const char ${CMAKE_MATCH_1}[] = \"${CMAKE_MATCH_2}\"")
    else()
      target_compile_definitions(${target} PRIVATE "${entry}")
    endif()
  endforeach()

  get_target_property(generated ${target} PROJECT_BUILD_PATHS_GENERATED)
  if(generated)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY PROJECT_BUILD_PATHS_GENERATED ON)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths)
  set(entries "$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},PROJECT_BUILD_PATH_DECLS>>")
  file(GENERATE OUTPUT ${dir}/BuildPaths.h CONTENT
"#pragma once
// Generated: paths of this build, defined in BuildPaths.cpp.
$<JOIN:${entries},$<SEMICOLON>\n>$<SEMICOLON>
")
  set(entries "$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},PROJECT_BUILD_PATH_DEFS>>")
  file(GENERATE OUTPUT ${dir}/BuildPaths.cpp CONTENT
"#include \"BuildPaths.h\"
$<JOIN:${entries},$<SEMICOLON>\n>$<SEMICOLON>
")
  target_sources(${target} PRIVATE ${dir}/BuildPaths.cpp)
  # It defines strings only: loading a test program's precompiled header
  # would be most of its compile.
  set_source_files_properties(${dir}/BuildPaths.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_compile_options(${target} PRIVATE "SHELL:-include ${dir}/BuildPaths.h")
endfunction()
