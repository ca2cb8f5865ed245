// The time zones of the instrument's registry (HKLM "Time Zones") and the
// shift of the shown time when another zone is chosen.
#pragma once

#include <afxwin.h>

#include <optional>
#include <vector>

#include "win/timeapi.h"

struct ZoneRow {
  CString display;
  CString standard;
};

// The zones in registry order: their "Display" and "Std" texts.
std::vector<ZoneRow> ReadZoneRows();

// The zone whose "Display" equals the text and which has a "TZI" value of
// the full 44 bytes (a shorter one is skipped); nothing when none matches.
std::optional<TIME_ZONE_INFORMATION> FindZone(const CString& display);

// Reads the zone information from a "TZI" value; nothing when it is
// shorter than 44 bytes.
std::optional<TIME_ZONE_INFORMATION> ZoneFromRegistryBytes(const std::vector<BYTE>& tzi);

// The offset a zone has in the given state (TIME_ZONE_ID_DAYLIGHT or not).
LONG ZoneBias(const TIME_ZONE_INFORMATION& zone, DWORD state);

// The shown time moved so that the wall clock of the new zone shows the
// same instant: shown + (old offset - new offset).
SYSTEMTIME ShiftForZoneChange(const SYSTEMTIME& shown, DWORD state, const TIME_ZONE_INFORMATION& current,
                              const TIME_ZONE_INFORMATION& chosen);

inline constexpr size_t kTziBytes = 44;
