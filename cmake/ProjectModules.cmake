# Helpers that give every target of the tree the same shape: staged output
# folders, hidden visibility for product libraries, tests and benchmarks.

set(PROJECT_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(STAGE_DESKTOP ${PROJECT_STAGE_DIR}/desktop)
set(STAGE_INSTRUMENT ${PROJECT_STAGE_DIR}/instrument)
set(STAGE_INSTRUMENT_PROGRAM "${STAGE_INSTRUMENT}/Hard Disk/Software/reflect")
set(STAGE_TOOLS ${PROJECT_STAGE_DIR}/tools)
set(PROJECT_PLATFORM_LIB_DIR ${CMAKE_BINARY_DIR}/platform/lib)

# Shared objects resolve every symbol at link time, except under clang's
# sanitizers, whose runtime only the program carries.
set(PROJECT_NO_UNDEFINED -Wl,--no-undefined)
if((PROJECT_SANITIZE OR PROJECT_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(PROJECT_NO_UNDEFINED)
endif()

file(MAKE_DIRECTORY ${STAGE_DESKTOP} "${STAGE_INSTRUMENT_PROGRAM}"
     "${STAGE_INSTRUMENT}/Hard Disk/Data" "${STAGE_INSTRUMENT}/Removable Disk"
     ${STAGE_TOOLS})

# Collects a target into the global list LIST and, with the first one, has
# FUNCTION called once at the end of the top-level directory, when every
# target is complete.
function(project_collect_at_end list target function)
  set_property(GLOBAL APPEND PROPERTY ${list} ${target})
  get_property(armed GLOBAL PROPERTY ${list}_ARMED)
  if(NOT armed)
    set_property(GLOBAL PROPERTY ${list}_ARMED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ${function})
  endif()
endfunction()

# A shared library of the platform stand-ins: these play the system's own
# libraries, so their API keeps default visibility. Like those they stay
# loaded to the end of the process (nodelete): their process-wide state (the
# socket table, window lists) is made once and kept, and went lost with a
# library unloaded along with the COM server or module that brought it in.
function(project_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_link_options(${name} PRIVATE ${PROJECT_NO_UNDEFINED} -Wl,-z,nodelete)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_PLATFORM_LIB_DIR})
  project_defer_header_check(${name})
  project_defer_unity(${name})
endfunction()

# A static library of product code compiled into deliverables.
function(project_static_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_INCLUDES" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  project_defer_header_check(${name})
  project_defer_unity(${name})
endfunction()

# A loadable module ("x.dll" on the original platform, x.so here): hidden
# visibility, only its C entry points exported, no lib prefix so LoadLibrary
# finds it by the name the callers use.
function(project_module name)
  cmake_parse_arguments(A "" "STAGE;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE ${PROJECT_NO_UNDEFINED} -Wl,--exclude-libs,ALL)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(A_STAGE)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${A_STAGE}")
  endif()
  project_defer_header_check(${name})
  project_defer_unity(${name})
endfunction()

# A program; STAGE names the folder of the installed layout it goes to.
function(project_program name)
  cmake_parse_arguments(A "" "STAGE;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(A_STAGE)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${A_STAGE}")
  endif()
  project_defer_header_check(${name})
  project_defer_unity(${name})
endfunction()

# The folders beside the tree that some tests read (other makers' traces, the
# analysis links): the tree does not hold them.
set(PROJECT_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH "The shared test folders beside the tree")

# A test that reads the shared folders is labelled "shared"; given the
# files it reads, it is not run when one is absent, which fails the suite with
# the missing file named (a test program's own cases say what they miss).
function(project_needs_shared test)
  set_property(TEST ${test} APPEND PROPERTY LABELS shared)
  if(ARGN)
    set_property(TEST ${test} APPEND PROPERTY REQUIRED_FILES ${ARGN})
  endif()
endfunction()

# Test code is built lean in the optimised build: no debug information and no
# optimisation. Optimising the test bodies' expanded assertions was most of a
# test file's compile time, and the product libraries a test calls keep
# both. The debug build (asan preset) has debug information everywhere.
# They link with lld where it is installed: a test program pulls in most of
# the tree's libraries, and the default linker took four times as long.
find_program(PROJECT_LLD ld.lld)
function(project_test_code_options name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g0 -O0>)
  if(PROJECT_LLD)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# The test framework's header, precompiled once and reused by every test
# program: parsing it was a second of every test file's compile. The reusing
# programs must be built with the same options, so the header's own program
# is made by the same helpers as they are. gcc only: clang refuses a
# precompiled header whose macros differ from the command line's, and the
# test programs' macros do. A program whose options still differ (a warning
# that the header was not used) builds, only slower.
function(project_test_framework_pch name)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT TARGET project_test_pch)
    set(source ${CMAKE_BINARY_DIR}/test_pch/TestPch.cpp)
    file(WRITE ${source}.in "// The program that owns the test framework's precompiled header.\n")
    configure_file(${source}.in ${source} COPYONLY)
    add_executable(project_test_pch ${source})
    target_link_libraries(project_test_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
    set_target_properties(project_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_pch)
    project_test_code_options(project_test_pch)
    target_precompile_headers(project_test_pch PRIVATE $<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>)
  endif()
  target_precompile_headers(${name} REUSE_FROM project_test_pch)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-error=invalid-pch>)
endfunction()

# A GoogleTest program registered with CTest under a module label.
# SHARDS n runs the program as n tests, each a share of its cases (the
# test framework's own sharding), so that a long program is not the suite's
# critical path; the tests are named <name>_<i>of<n>. SHARED: some of its
# cases read the shared folders.
function(project_gtest name)
  cmake_parse_arguments(A "SHARED" "LABEL;SHARDS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  project_test_code_options(${name})
  project_test_framework_pch(${name})
  project_defer_unity(${name})
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  set(environment
    "PROJECT_SOURCE_DIR=${CMAKE_SOURCE_DIR};PROJECT_BINARY_DIR=${CMAKE_BINARY_DIR};PROJECT_SHARED_DIR=${PROJECT_SHARED_DIR}")
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABEL}" ENVIRONMENT "${environment}")
    set_property(TARGET ${name} PROPERTY PROJECT_GTEST_TESTS ${name})
    if(A_SHARED)
      project_needs_shared(${name})
    endif()
    return()
  endif()
  set(tests)
  math(EXPR last "${A_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name}_${number}of${A_SHARDS})
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES LABELS "${A_LABEL}"
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
    list(APPEND tests ${test})
    if(A_SHARED)
      project_needs_shared(${test})
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY PROJECT_GTEST_TESTS ${tests})
endfunction()

# The tests of a project_gtest program (one, or one per shard) into out, for
# set_tests_properties.
function(project_gtest_tests out name)
  get_property(tests TARGET ${name} PROPERTY PROJECT_GTEST_TESTS)
  set(${out} ${tests} PARENT_SCOPE)
endfunction()

# A fuzz target: a libFuzzer program in the fuzz preset, with a smoke test
# of a bounded number of runs and seconds that starts from the corpus (new inputs go to a
# work folder of the build, never into the corpus); elsewhere a replay
# program that runs the corpus once as a test.
function(project_fuzzer name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(PROJECT_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    set_property(GLOBAL APPEND PROPERTY PROJECT_FUZZERS ${name})
    set(work ${CMAKE_BINARY_DIR}/fuzz/${name}.work)
    add_test(NAME ${name}_smoke
             COMMAND sh -c "mkdir -p \"$0\" && exec \"$@\"" ${work}
                     $<TARGET_FILE:${name}> -runs=${PROJECT_FUZZ_SMOKE_RUNS}
                     -max_total_time=${PROJECT_FUZZ_SMOKE_SECONDS}
                     -rss_limit_mb=2048 ${work} ${A_CORPUS})
    set_tests_properties(${name}_smoke PROPERTIES LABELS "${A_LABEL};fuzz")
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
    add_test(NAME ${name} COMMAND ${name} ${A_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABEL};fuzz")
  endif()
  foreach(input ${A_CORPUS})
    cmake_path(IS_PREFIX PROJECT_SHARED_DIR "${input}" NORMALIZE shared)
    if(shared)
      if(PROJECT_FUZZ)
        project_needs_shared(${name}_smoke ${input})
      else()
        project_needs_shared(${name} ${input})
      endif()
    endif()
  endforeach()
endfunction()

# The fuzz preset instruments a library that a fuzz target exercises, so
# that libFuzzer sees its coverage and the sanitizers its faults; any report
# stops the run, so that undefined behaviour counts as a finding.
function(project_fuzz_instrument name)
  if(PROJECT_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
  endif()
endfunction()

# A Google Benchmark program, run by `make bench`.
function(project_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY PROJECT_BENCHMARKS ${name})
endfunction()

# A staged program driven end to end by a winrun script: headless, and, when
# xvfb-run is installed, shown in the presenter on a virtual X server. The
# pictures land in artifacts/winrun/<script>/ (…_xvfb/ for the second run).
# OPTIONS go to winrun (--virtual-clock, --screen …), ARGS to the program.
function(project_winrun_test program script)
  cmake_parse_arguments(A "" "LABEL;MACHINE" "ARGS;OPTIONS" ${ARGN})
  get_filename_component(stem ${script} NAME_WE)
  set(machine desktop)
  if(A_MACHINE)
    set(machine ${A_MACHINE})
  endif()
  set(out ${CMAKE_BINARY_DIR}/artifacts/winrun/${stem})
  add_test(NAME winrun_${stem}
    COMMAND $<TARGET_FILE:winrun> --machine ${machine} --out ${out} ${A_OPTIONS}
            --script ${script} $<TARGET_FILE:${program}> ${A_ARGS})
  set_tests_properties(winrun_${stem} PROPERTIES LABELS "${A_LABEL};winrun")
  find_program(PROJECT_XVFB_RUN xvfb-run)
  if(PROJECT_XVFB_RUN)
    add_test(NAME winrun_${stem}_xvfb
      COMMAND ${PROJECT_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              $<TARGET_FILE:winrun> --show --machine ${machine} --out ${out}_xvfb ${A_OPTIONS}
              --script ${script} $<TARGET_FILE:${program}> ${A_ARGS})
    set_tests_properties(winrun_${stem}_xvfb PROPERTIES LABELS "${A_LABEL};winrun;xvfb")
  endif()
endfunction()

# Subfolders are added one by one, by name. Called after them, this fails
# the configuration when a subfolder with a CMakeLists.txt was left out (a
# change that brings a folder must add it), so that none is skipped silently.
# EXCEPT names subfolders that are added only under a condition.
function(project_check_subdirectories)
  cmake_parse_arguments(A "" "" "EXCEPT" ${ARGN})
  get_property(added DIRECTORY PROPERTY SUBDIRECTORIES)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    cmake_path(GET child FILENAME name)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT child IN_LIST added
       AND NOT name IN_LIST A_EXCEPT)
      message(FATAL_ERROR "${child} has a CMakeLists.txt, but ${CMAKE_CURRENT_LIST_FILE} does not add it")
    endif()
  endforeach()
endfunction()
