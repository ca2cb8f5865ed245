// The back-light level of the driver "PMR1:", 0 to 3.
#pragma once

#include "win/types.h"

// 0 when the driver is missing or the query fails.
DWORD ReadBacklightLevel();
// Levels above 2 are sent as 3.
void WriteBacklightLevel(DWORD level);
