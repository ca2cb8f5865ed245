// Acquisition time stamps: seconds since 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>

#include "utility/TString.h"

// Current UTC time.
uint32_t UtcTimeNow();
// Current local wall-clock time, counted as if it were UTC.
uint32_t LocalTimeNow();
// Local time of a stamp as "dd.mm.yyyy   hh:mm:ss" (seconds taken as signed).
TString FormatDateTime(int32_t seconds);
