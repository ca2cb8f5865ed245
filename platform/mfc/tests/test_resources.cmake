# Strings, a bitmap and a menu in a resource library beside the test
# program, which the test makes the class library's resource module.
project_resource_library(mfc_base_res ${CMAKE_CURRENT_SOURCE_DIR}/data/mfc_base.rc
  STAGE ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${target} mfc_base_res)
