// One stored power reading.
#pragma once

#include <cstdint>

#include "mfc/CString.h"

// A broken-down local time; month 1-12, full year. Only year, month, day,
// hour and minute are shown and kept in files.
struct PMTime {
  int32_t second = 0;
  int32_t minute = 0;
  int32_t hour = 0;
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
  int32_t dayOfWeek = 0;
  int32_t dayOfYear = 0;
  int32_t daylightSaving = 0;
};

struct PMResult {
  PMTime time;
  int32_t wavelength = 0;
  float power = 0;
  float reference = 0;
  CString description;
};
