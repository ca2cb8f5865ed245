# The screen is decided when the window system loads: this program plays
# the instrument from its start.
set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT WIN_MACHINE=instrument)
