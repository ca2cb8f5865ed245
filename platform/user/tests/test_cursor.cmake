# The cursor tests load an icon and a cursor from the program's resources.
project_resources(${target} icons/icons.rc)
