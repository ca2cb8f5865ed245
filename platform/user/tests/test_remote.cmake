# The remote tests start the helper program of copydata_child/.
add_dependencies(${target} platform_user_copydata_child)
project_build_paths(${target} PRIVATE
  COPYDATA_CHILD="$<TARGET_FILE:platform_user_copydata_child>")
