# A font configuration for tests: the machine's fonts plus fonts that the PDF
# writer cannot embed (Type 1 and CFF outlines), named as the common families
# the programs ask for. The report, preview and picture tests run once more
# under it, so that a font the machine may offer cannot crash them on a test
# machine that happens not to have such fonts.
set(PROJECT_HOSTILE_FONTS_DIR ${CMAKE_SOURCE_DIR}/TraceReport/source/reportengine/tests/fonts)
set(PROJECT_HOSTILE_FONTS_CONF ${CMAKE_BINARY_DIR}/hostile-fonts/fonts.conf)
set(HOSTILE_FONTS_DIR ${PROJECT_HOSTILE_FONTS_DIR})
set(HOSTILE_FONTS_CACHE ${CMAKE_BINARY_DIR}/hostile-fonts/cache)
configure_file(${PROJECT_HOSTILE_FONTS_DIR}/hostile-fonts.conf.in ${PROJECT_HOSTILE_FONTS_CONF} @ONLY)

# Adds NAME_hostile_fonts: the test NAME's command again under that
# configuration, with NAME's labels and fixtures.
function(project_hostile_fonts_test name)
  cmake_parse_arguments(A "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name}_hostile_fonts COMMAND ${A_COMMAND} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  get_test_property(${name} LABELS labels)
  get_test_property(${name} FIXTURES_REQUIRED fixtures)
  get_test_property(${name} ENVIRONMENT environment)
  if(NOT labels)
    set(labels "")
  endif()
  if(NOT environment)
    set(environment "")
  endif()
  set_tests_properties(${name}_hostile_fonts PROPERTIES
    LABELS "${labels};fonts"
    ENVIRONMENT "${environment};FONTCONFIG_FILE=${PROJECT_HOSTILE_FONTS_CONF}")
  if(fixtures)
    set_tests_properties(${name}_hostile_fonts PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
endfunction()

# The same for a GoogleTest program registered by project_gtest.
function(project_hostile_fonts_gtest name)
  project_hostile_fonts_test(${name} COMMAND ${name} --gtest_brief=1)
endfunction()
