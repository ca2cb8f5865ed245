# The demonstration dialog comes from a resource library beside the test
# program, which the test makes the class library's resource module.
project_resource_library(mfc_demo_res ${CMAKE_CURRENT_SOURCE_DIR}/data/dialog_demo.rc
  STAGE ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${target} mfc_demo_res)
