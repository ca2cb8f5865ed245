/*
 * Forwards to the platform's clock functions; the millisecond ticks wrap after about 49.7 days.
 */
#include "utility/TimeHelpers.h"

#include <windows.h>

#include "standin/filetime.h"

int64_t FileTimeToSeconds(int64_t fileTime) { return win::FileTimeToUnixSecondsTruncated(fileTime); }

uint32_t GetTicks() { return GetTickCount(); }
