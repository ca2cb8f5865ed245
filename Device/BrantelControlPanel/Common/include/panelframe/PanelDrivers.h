// The instrument's small drivers as the control-panel programs open them:
// read and write, shared, existing device.
#pragma once

#include "win/types.h"

// INVALID_HANDLE_VALUE when the driver is not there.
HANDLE OpenPanelDriver(const char16_t* name);
// Whether the driver can be opened (the handle is closed at once).
bool PanelDriverPresent(const char16_t* name);

// The auxiliary controller some instruments carry.
inline constexpr const char16_t* kAuxControllerDriver = u"ATM1:";
