# The menu tests load their menus from the program's resources.
project_resources(${target} data/menu_sample.rc)
