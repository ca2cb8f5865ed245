// The Bluetooth stack driver "BTD0:", opened once and kept for the rest of
// the program.
#pragma once

#include "win/types.h"

// True while the driver is open; a failed open is tried again on the next
// call.
bool OpenBluetoothDriver();
// The open driver, or INVALID_HANDLE_VALUE.
HANDLE BluetoothDriverHandle();
