# Unity builds: a target's sources are compiled a few at a time in one
# translation unit, so that the platform and product headers they share are
# parsed once per batch instead of once per file (most of a file's compile).
#
# The batch files are generated here rather than by CMake's own unity build:
# those include each source by its absolute path, which makes their text
# differ between checkouts, and the shared compiler cache could not reuse an
# object across clones. Ours include each source by a path relative to the
# batch file, and the batch folder's way back to the root is mapped away, so
# __FILE__ and the debug information name the sources as a plain build does.
#
# A source stays on its own when it defines macros (they would leak into the
# next source of its batch), has options of its own, lies outside the tree or
# is generated, or is named in UnitySolo.txt beside this file or marked
# SKIP_UNITY_BUILD_INCLUSION (names at file scope that clash with another
# source of the target). A target whose PROJECT_UNITY property is OFF keeps
# its sources apart: a static library whose users link only some of its
# objects, a batch of which would bring symbols those users lack.
option(PROJECT_UNITY "Compile a target's sources a few at a time in one translation unit" ON)
set(PROJECT_UNITY_BATCH 8 CACHE STRING "Sources per translation unit of a unity build")
# Names that each source of the instrument program defines for itself in an
# anonymous namespace (the source an assertion names): in a batch each
# source's own is renamed apart, its value untouched.
set(PROJECT_UNITY_OWN_NAMES kAssertSource)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/UnitySolo.txt PROJECT_UNITY_SOLO REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/UnitySolo.txt)

# Called by the project_* helpers for every target they make; the batches
# are made at the end of the top-level directory, when every source is known.
function(project_defer_unity target)
  if(NOT PROJECT_UNITY)
    return()
  endif()
  project_collect_at_end(PROJECT_UNITY_TARGETS ${target} project_unity_all)
endfunction()

# The sources a target was given, before any were batched (the header check
# reads them too).
function(project_target_sources target out)
  get_target_property(sources ${target} PROJECT_UNITY_ORIGINAL_SOURCES)
  if(NOT sources)
    get_target_property(sources ${target} SOURCES)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Whether a source of the target may share a translation unit with others.
function(project_unity_eligible target src out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT src MATCHES "\\.cpp$")
    return()
  endif()
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${src}" inside)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${src}" in_build)
  if(NOT inside OR in_build OR NOT EXISTS "${src}")
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} "${src}")
  if(rel IN_LIST PROJECT_UNITY_SOLO)
    return()
  endif()
  foreach(property GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS
                   COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value "${src}" TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  file(STRINGS "${src}" defines REGEX "^[ \t]*#[ \t]*define[ \t]")
  if(defines)
    return()
  endif()
  set(${out} ON PARENT_SCOPE)
endfunction()

# The names of PROJECT_UNITY_OWN_NAMES that a source uses.
function(project_unity_own_names src out)
  set(own)
  foreach(name ${PROJECT_UNITY_OWN_NAMES})
    file(STRINGS "${src}" uses REGEX "${name}" LIMIT_COUNT 1)
    if(uses)
      list(APPEND own ${name})
    endif()
  endforeach()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# One target's sources into batch files of PROJECT_UNITY_BATCH, in their order.
function(project_unity target)
  get_target_property(unity ${target} PROJECT_UNITY)
  if(unity STREQUAL "OFF")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(kept)
  set(batched)
  foreach(src ${sources})
    if(src MATCHES "^\\$<")
      list(APPEND kept "${src}")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE abs)
    project_unity_eligible(${target} "${abs}" eligible)
    if(eligible)
      list(APPEND batched "${abs}")
    else()
      list(APPEND kept "${abs}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(unity_dir ${binary_dir}/${target}_unity)
  file(RELATIVE_PATH up ${unity_dir} ${CMAKE_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" up "${up}")
  set(units)
  set(banner "// Generated: sources of ${target} compiled together.\n")
  set(text "${banner}")
  set(in_batch 0)
  set(index 0)
  foreach(abs ${batched})
    file(RELATIVE_PATH inc ${unity_dir} ${abs})
    math(EXPR in_batch "${in_batch} + 1")
    project_unity_own_names("${abs}" own)
    foreach(name ${own})
      string(APPEND text "#define ${name} ${name}_unity_${in_batch}\n")
    endforeach()
    string(APPEND text "#include \"${inc}\"\n")
    foreach(name ${own})
      string(APPEND text "#undef ${name}\n")
    endforeach()
    if(in_batch EQUAL PROJECT_UNITY_BATCH)
      math(EXPR index "${index} + 1")
      file(CONFIGURE OUTPUT ${unity_dir}/unity_${index}.cpp CONTENT "${text}")
      list(APPEND units ${unity_dir}/unity_${index}.cpp)
      set(text "${banner}")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    math(EXPR index "${index} + 1")
    file(CONFIGURE OUTPUT ${unity_dir}/unity_${index}.cpp CONTENT "${text}")
    list(APPEND units ${unity_dir}/unity_${index}.cpp)
  endif()
  set_property(TARGET ${target} PROPERTY PROJECT_UNITY_ORIGINAL_SOURCES ${sources})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
  # The batch folder's way back to the root maps to what a source outside a
  # batch is named by (the later map wins): from the root for an absolute
  # path, from the build folder for the relative one the compiler cache
  # hands the compiler.
  file(RELATIVE_PATH from_build ${CMAKE_BINARY_DIR} ${unity_dir})
  file(RELATIVE_PATH root_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" root_from_build "${root_from_build}")
  target_compile_options(${target} PRIVATE -ffile-prefix-map=${unity_dir}/${up}/=
                                           -ffile-prefix-map=${from_build}/${up}/=${root_from_build}/)
  # gcc takes a class of a batched source for one of a header, where a base
  # or member from an anonymous namespace draws a warning.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

function(project_unity_all)
  get_property(targets GLOBAL PROPERTY PROJECT_UNITY_TARGETS)
  foreach(target ${targets})
    project_unity(${target})
  endforeach()
endfunction()
