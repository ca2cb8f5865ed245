# The dialog tests load their sample dialog from the program's resources.
project_resources(${target} data/dialog_sample.rc)
