// The instrument's input panel (the on-screen keyboard of its shell): shown
// and hidden by programs; here it is a state that tests and scripts read.
#pragma once

#include "win/types.h"

#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001

extern "C" {
BOOL WINAPI SipShowIM(DWORD dwFlag);
}

namespace win::user {
// Whether the input panel is up, and how many times it was shown.
bool InputPanelShown();
int InputPanelShowCount();
}  // namespace win::user
