# The layers of the tree, checked when it is configured:
# - nothing in platform/ (the stand-ins and the simulated world) links or
#   includes product code, a tool or a testing model;
# - a product target links no tool and no test library, except the demo
#   programs named below, which show the product on made-up data;
# - no target reaches two headers by one name through its include folders;
# - the product's floors: a product target links and includes only its own
#   floor and those below it, and a program and its core link another
#   program's core only where that core is shared with them.
# common/ (the command line and files every program shares) sits beside
# platform/ and may be linked from every side.

# The folders of the deliverables.
set(PROJECT_PRODUCT_FOLDERS sor Device Desktop TraceReport Kivra Installer)
# Product programs that may link a testing model or a tool's library.
set(PROJECT_DEMO_PROGRAMS toolkit-demo traceview-host)

# The product's floors from the bottom, each "name:folder,folder…" (first
# match of a target's folder wins; every other product folder is a program's:
# its libraries the program's core, its executables the program). The
# device utilities live inside the analysis folder but sit below sor/: the
# one arrow that points into a higher floor's folder. The language resources
# of the instrument stand with the toolkit that loads them.
set(PROJECT_FLOORS
  "device utilities:Device/CEOtdrMeasEngine/autoanalysis/utility"
  "sor:sor"
  "analysis:Device/CEOtdrMeasEngine/autoanalysis"
  "unit records:Device/CEOtdrMeasEngine/otdr_unit"
  "engine and report engine:Device/CEOtdrMeasEngine,TraceReport"
  "device UI toolkit:Device/CEBrantelReflect/Common,Device/BrantelControlPanel/Common,Device/CEBrantelReflect/_resDLLs,Device/BrantelControlPanel/_resDLLs"
  "program model"
  "program core"
  "program")
# A program's model below its windows: the libraries of the program model
# floor, by name (their program's folder defines several libraries).
set(PROJECT_PROGRAM_MODELS lumivex_util lumivex_traces)
# Program cores shared with another program ("core:program folder,…"), as
# the deliverables' sharing table gives them.
set(PROJECT_SHARED_CORES
  "brantel_core:Device/opticmeter"
  "lumivex_frame:Desktop/devsync"
  "link_desktop_frame:Desktop/lumivex")

# The floor of a product target or folder (its index in PROJECT_FLOORS)
# and its name; an executable of a program's folder is the program.
function(project_floor_of dir type target out_index out_name)
  cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
  list(LENGTH PROJECT_FLOORS count)
  math(EXPR core "${count} - 2")
  set(found ${core})
  set(index 0)
  foreach(floor ${PROJECT_FLOORS})
    string(REPLACE ":" ";" parts "${floor}")
    list(POP_FRONT parts name)
    string(REPLACE "," ";" parts "${parts}")
    foreach(folder ${parts})
      if(found EQUAL core AND (rel STREQUAL folder OR rel MATCHES "^${folder}/"))
        set(found ${index})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  if(found EQUAL core AND type STREQUAL "EXECUTABLE")
    math(EXPR found "${core} + 1")
  elseif(found EQUAL core AND target AND target IN_LIST PROJECT_PROGRAM_MODELS)
    math(EXPR found "${core} - 1")
  endif()
  list(GET PROJECT_FLOORS ${found} name)
  string(REGEX REPLACE ":.*" "" name "${name}")
  set(${out_index} ${found} PARENT_SCOPE)
  set(${out_name} "${name}" PARENT_SCOPE)
endfunction()

# The program a folder of a program belongs to: its first two folders, three
# under the control panels (each panel is a program of its own).
function(project_program_of dir out)
  cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
  if(rel MATCHES "^(Device/BrantelControlPanel/[^/]+)")
    set(rel ${CMAKE_MATCH_1})
  elseif(rel MATCHES "^([^/]+/[^/]+)")
    set(rel ${CMAKE_MATCH_1})
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# Whether `user` (a target's folder) may link the core `core` of another
# program.
function(project_core_shared core user out)
  project_program_of(${user} program)
  set(shared FALSE)
  foreach(entry ${PROJECT_SHARED_CORES})
    string(REPLACE ":" ";" parts "${entry}")
    list(POP_FRONT parts name)
    if(name STREQUAL core)
      string(REPLACE "," ";" parts "${parts}")
      if(program IN_LIST parts)
        set(shared TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${shared} PARENT_SCOPE)
endfunction()

# The floor faults of a product target: what it links or includes above its
# floor, and the cores of other programs it is not given.
function(project_floor_faults target dir uses out)
  get_target_property(type ${target} TYPE)
  project_floor_of(${dir} ${type} ${target} floor floor_name)
  project_program_of(${dir} program)
  cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE here)
  list(LENGTH PROJECT_FLOORS count)
  math(EXPR model "${count} - 3")
  set(faults)
  foreach(use ${uses})
    if(use MATCHES "^([^=/]+)=(.*)$")
      set(used_target ${CMAKE_MATCH_1})
      get_target_property(where ${used_target} SOURCE_DIR)
      get_target_property(used_type ${used_target} TYPE)
      set(what "links ${used_target}")
    else()
      set(used_target "")
      set(where ${use})
      set(used_type "")
      set(what "includes")
    endif()
    project_layer_of(${where} used_layer)
    if(NOT used_layer STREQUAL "product")
      continue()
    endif()
    project_floor_of(${where} "${used_type}" "${used_target}" used_floor used_name)
    project_program_of(${where} used_program)
    cmake_path(RELATIVE_PATH where BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    # A folder of its own program tells no floor: its libraries are told
    # apart by name.
    if(NOT used_target AND used_program STREQUAL program AND used_floor GREATER_EQUAL model)
      continue()
    endif()
    if(used_floor GREATER floor)
      list(APPEND faults "${target} (${here}, ${floor_name}) ${what} (${where}, ${used_name}): a floor takes only from its own and those below it")
    elseif(used_floor GREATER_EQUAL model AND NOT used_program STREQUAL program)
      set(shared FALSE)
      if(used_target)
        project_core_shared(${used_target} ${dir} shared)
      endif()
      if(NOT shared)
        list(APPEND faults "${target} (${here}) ${what} (${where}): the core of another program, not shared with ${program} (PROJECT_SHARED_CORES)")
      endif()
    endif()
  endforeach()
  set(${out} ${faults} PARENT_SCOPE)
endfunction()

# Where a folder belongs: platform, common, product, tools, testing (a
# testing model, a test's own folder or a test service), bench or other.
function(project_layer_of dir out)
  cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
  set(layer other)
  if(rel MATCHES "(^|/)(test[a-z]*|fuzz)(/|$)")
    set(layer testing)
  elseif(rel MATCHES "^(platform|common|tools|bench)(/|$)")
    set(layer ${CMAKE_MATCH_1})
  else()
    foreach(folder ${PROJECT_PRODUCT_FOLDERS})
      if(rel MATCHES "^${folder}(/|$)")
        set(layer product)
      endif()
    endforeach()
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Every target defined in dir and below it.
function(project_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    project_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# An item of a target's link or include properties as the tree's target it
# names (itself, through a generator expression or an alias), else empty;
# `link_only` says whether it was $<LINK_ONLY:…>.
function(project_item_target item out link_only)
  set(only FALSE)
  if(item MATCHES "^\\$<TARGET_PROPERTY:([^,>]+),")
    set(item ${CMAKE_MATCH_1})
  elseif(item MATCHES "^\\$<(LINK_ONLY|BUILD_INTERFACE):(.*)>$")
    if(CMAKE_MATCH_1 STREQUAL "LINK_ONLY")
      set(only TRUE)
    endif()
    set(item ${CMAKE_MATCH_2})
  endif()
  set(found "")
  if(TARGET ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      set(found ${item})
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
  set(${link_only} ${only} PARENT_SCOPE)
endfunction()

# The targets of this tree that a target links or takes include folders
# from, each as "name=folder"; include folders of its own as "path".
function(project_target_uses target out)
  set(uses)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INCLUDE_DIRECTORIES
                   INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item ${items})
      project_item_target("${item}" used link_only)
      if(used)
        get_target_property(dir ${used} SOURCE_DIR)
        # A library that only publishes a test folder is a test library
        # wherever it is defined.
        get_target_property(published ${used} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(p ${published})
          if(IS_ABSOLUTE "${p}")
            project_layer_of("${p}" p_layer)
            if(p_layer STREQUAL "testing")
              set(dir "${p}")
            endif()
          endif()
        endforeach()
        list(APPEND uses "${used}=${dir}")
      elseif(IS_ABSOLUTE "${item}")
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${item}" NORMALIZE inside)
        if(inside)
          list(APPEND uses "${item}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES uses)
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# The targets of the tree that compile or link something (no custom targets).
function(project_built_targets out)
  project_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(built)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "UTILITY")
      list(APPEND built ${target})
    endif()
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

function(project_check_layers)
  project_built_targets(targets)
  set(faults)
  foreach(target ${targets})
    get_target_property(dir ${target} SOURCE_DIR)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE here)
    project_layer_of(${dir} layer)
    # platform/ with its own tests; the product without its tests and demos.
    if(here MATCHES "^platform(/|$)")
      set(layer platform)
    elseif(NOT layer STREQUAL "product" OR target IN_LIST PROJECT_DEMO_PROGRAMS)
      continue()
    endif()
    project_target_uses(${target} uses)
    foreach(use ${uses})
      if(use MATCHES "^([^=/]+)=(.*)$")
        set(what "links ${CMAKE_MATCH_1}")
        set(where ${CMAKE_MATCH_2})
      else()
        set(what "includes")
        set(where ${use})
      endif()
      project_layer_of(${where} used)
      cmake_path(RELATIVE_PATH where BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
      if(layer STREQUAL "platform" AND used MATCHES "^(product|tools|testing|bench)$"
         AND NOT (used STREQUAL "testing" AND where MATCHES "^platform/"))
        list(APPEND faults "${target} (${here}) ${what} (${where}): platform/ stands below the product, its tools and its tests")
      elseif(layer STREQUAL "product" AND used MATCHES "^(tools|testing|bench)$")
        list(APPEND faults "${target} (${here}) ${what} (${where}): a deliverable links no tool or test library (demo programs: PROJECT_DEMO_PROGRAMS)")
      endif()
    endforeach()
    if(layer STREQUAL "product")
      project_floor_faults(${target} ${dir} "${uses}" floor_faults)
      list(APPEND faults ${floor_faults})
    endif()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The layers of the tree are broken:\n  ${text}")
  endif()
endfunction()

# The include folders of the tree among a target's properties: folders as
# they are, a target's published ones through what it names. `interface`
# keeps to what the target passes on (no $<LINK_ONLY:…>).
function(project_include_dirs_of target properties interface out)
  set(dirs)
  foreach(property ${properties})
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item ${items})
      project_item_target("${item}" used link_only)
      if(used)
        if(NOT used STREQUAL target AND NOT (interface AND link_only))
          project_published_include_dirs(${used} more)
          list(APPEND dirs ${more})
        endif()
      elseif(property MATCHES "INCLUDE_DIRECTORIES$" AND IS_ABSOLUTE "${item}")
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${item}" NORMALIZE inside)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${item}" NORMALIZE generated)
        if(inside AND NOT generated)
          cmake_path(NORMAL_PATH item)
          string(REGEX REPLACE "/$" "" item "${item}")
          list(APPEND dirs ${item})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# The include folders a library passes on to what links it (remembered per
# library; a cycle of links ends at the library seen again).
function(project_published_include_dirs target out)
  get_property(known GLOBAL PROPERTY PROJECT_PUBLISHED_DIRS_${target} SET)
  if(NOT known)
    set_property(GLOBAL PROPERTY PROJECT_PUBLISHED_DIRS_${target} "")
    project_include_dirs_of(${target} "INTERFACE_INCLUDE_DIRECTORIES;INTERFACE_LINK_LIBRARIES" TRUE dirs)
    set_property(GLOBAL PROPERTY PROJECT_PUBLISHED_DIRS_${target} "${dirs}")
  endif()
  get_property(dirs GLOBAL PROPERTY PROJECT_PUBLISHED_DIRS_${target})
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# The include folders of the tree that a target compiles with.
function(project_target_include_dirs target out)
  project_include_dirs_of(${target} "INCLUDE_DIRECTORIES;LINK_LIBRARIES" FALSE dirs)
  set_property(GLOBAL PROPERTY PROJECT_INCLUDE_DIRS_${target} "${dirs}")
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# No target reaches two headers by one name: with two include folders that
# both hold "TParametersMF.h", which one a file gets depends on the folders'
# order. Headers of one folder reached from another are fine ("X.h" and
# "sub/X.h" are two names).
function(project_check_header_names)
  project_built_targets(targets)
  set(all_dirs)
  foreach(target ${targets})
    project_target_include_dirs(${target} dirs)
    list(APPEND all_dirs ${dirs})
  endforeach()
  list(REMOVE_DUPLICATES all_dirs)
  # Each header name with the folders that hold it; the names held twice.
  set(twice)
  foreach(dir ${all_dirs})
    file(GLOB_RECURSE headers LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp)
    foreach(header ${headers})
      get_property(holders GLOBAL PROPERTY PROJECT_HEADER_HOLDERS_${header})
      if(holders)
        list(APPEND twice ${header})
      endif()
      set_property(GLOBAL APPEND PROPERTY PROJECT_HEADER_HOLDERS_${header} ${dir})
    endforeach()
  endforeach()
  if(NOT twice)
    return()
  endif()
  list(REMOVE_DUPLICATES twice)
  set(faults)
  foreach(target ${targets})
    get_property(dirs GLOBAL PROPERTY PROJECT_INCLUDE_DIRS_${target})
    foreach(header ${twice})
      get_property(holders GLOBAL PROPERTY PROJECT_HEADER_HOLDERS_${header})
      set(reached)
      foreach(holder ${holders})
        if(holder IN_LIST dirs)
          cmake_path(RELATIVE_PATH holder BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
          list(APPEND reached ${holder})
        endif()
      endforeach()
      list(LENGTH reached count)
      if(count GREATER 1)
        list(JOIN reached ", " where)
        list(APPEND faults "${target} reaches \"${header}\" in ${where}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Two headers of one name are reachable (give them a folder prefix or another name):\n  ${text}")
  endif()
endfunction()
