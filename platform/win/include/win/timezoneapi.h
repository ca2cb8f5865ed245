// The instrument's own clock and time zone.
//
// The instrument keeps its clock apart from the host's: what a program sets
// there (SetSystemTime, SetLocalTime) is stored in the instrument's hive
// (HKLM "Time", "ClockOffset") and every later program starts with it.
// Once SetTimeZoneInformation has given it a zone ("TimeZoneInformation"),
// local time, the file-time conversions and GetTimeZoneInformation follow
// that zone instead of the host's (TZ). As on the instrument's system,
// whose clock runs in local time, a new zone keeps the local time and moves
// UTC. The desktop keeps the host's zone.
#pragma once

#include "win/timeapi.h"

extern "C" {
// FALSE with ERROR_ACCESS_DENIED on the desktop.
BOOL WINAPI SetTimeZoneInformation(const TIME_ZONE_INFORMATION* lpTimeZoneInformation);
}
