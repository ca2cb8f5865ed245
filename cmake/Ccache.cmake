# The compiler cache, shared by every checkout of the tree on this machine.
# Paths under the source root are hashed relative to it and the working
# directory is not hashed, so a clone in another folder of a commit already
# built compiles almost nothing. The prefix map makes the debug information
# and __FILE__ the same in every checkout, so a cached object is right for all
# of them. The test programs' precompiled header needs the sloppiness: ccache
# cannot see which macros or time macros a precompiled header used, and it
# hashes the header's contents instead.
# A full build with its tests takes about 1 GB; the size leaves room for a few
# branches and build types side by side.
set(PROJECT_CCACHE_MAXSIZE 10G CACHE STRING "Size limit of the compiler cache")
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(PROJECT_CCACHE_LAUNCHER
    env
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros
    CCACHE_MAXSIZE=${PROJECT_CCACHE_MAXSIZE}
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${PROJECT_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PROJECT_CCACHE_LAUNCHER})
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
endif()
