// The Bluetooth stack driver "BTD0:", opened once and kept for the rest of
// the program, and the radio mode it reports.
#pragma once

#include "win/types.h"

// True while the driver is open; a failed open is tried again on the next
// call.
bool OpenBluetoothDriver();
// The open driver, or INVALID_HANDLE_VALUE.
HANDLE BluetoothDriverHandle();

// 0 and the radio mode when the driver answers control code 44; 1062 when
// it cannot be opened; the system's last error when the call fails.
DWORD GetBluetoothMode(DWORD& mode);
// Bluetooth is available unless the driver answered with mode 1, 4 or 5
// (a query that failed counts as available).
bool IsBluetoothAvailable();
