# Resource scripts (.rc) compiled by the project's resource compiler
# (tools/rcc, target project_rcc) into the module that carries them.
#
#   project_resources(target script.rc [INCLUDES dir...])
#     compiles the script into an existing program or shared library; one
#     script per target (a script may #include others).
#   project_resource_library(name script.rc STAGE dir [OUTPUT_NAME n]
#                            [INCLUDES dir...])
#     a resource-only library n.so (default: name) in dir, which
#     LoadLibrary("n.dll") loads.
#
# The script, the files it includes and the files its resources name
# re-trigger the compilation (rcc writes a dependency file).

# The name the loader looks for in every module.
set(PROJECT_RESOURCE_SYMBOL project_resource_directory)

function(_project_compile_rc out_var target rcfile)
  cmake_parse_arguments(A "" "" "INCLUDES" ${ARGN})
  get_filename_component(rc_abs "${rcfile}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(rc_name "${rcfile}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_rc/${rc_name}.rc.cpp")
  set(flags)
  foreach(dir ${A_INCLUDES})
    get_filename_component(dir_abs "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND flags -I "${dir_abs}")
  endforeach()
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${target}_rc")
  add_custom_command(OUTPUT "${out}"
    COMMAND project_rcc ${flags} --depfile "${out}.d" -o "${out}" "${rc_abs}"
    DEPENDS project_rcc "${rc_abs}"
    DEPFILE "${out}.d"
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(project_resources target rcfile)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "project_resources: no target ${target}")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE" AND NOT type STREQUAL "SHARED_LIBRARY"
     AND NOT type STREQUAL "MODULE_LIBRARY")
    message(FATAL_ERROR "project_resources: ${target} is no program or shared library")
  endif()
  _project_compile_rc(out ${target} "${rcfile}" ${ARGN})
  # The generated source is compiled in this folder (custom command outputs
  # only build for targets of the folder that declares them) and linked
  # into the target wherever that was declared.
  add_library(${target}_resources OBJECT "${out}")
  target_link_libraries(${target} PRIVATE ${target}_resources)
  if(type STREQUAL "EXECUTABLE")
    # Programs export nothing by default; GetModuleHandle(NULL) needs it.
    target_link_options(${target} PRIVATE
      "LINKER:--export-dynamic-symbol=${PROJECT_RESOURCE_SYMBOL}")
  endif()
endfunction()

function(project_resource_library name rcfile)
  cmake_parse_arguments(A "" "STAGE;OUTPUT_NAME" "INCLUDES" ${ARGN})
  if(NOT A_STAGE)
    message(FATAL_ERROR "project_resource_library: STAGE is required")
  endif()
  _project_compile_rc(out ${name} "${rcfile}" INCLUDES ${A_INCLUDES})
  if(NOT A_OUTPUT_NAME)
    set(A_OUTPUT_NAME ${name})
  endif()
  project_module(${name} SOURCES "${out}" STAGE "${A_STAGE}" OUTPUT_NAME ${A_OUTPUT_NAME})
endfunction()
