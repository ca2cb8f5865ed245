// The desktop form of the identification exchange: the instrument's exchange
// (TIdentDevCom) run over the port, its fields moved into the desktop
// record, and the record's date added.
#pragma once

#include <cstdint>

#include "link/TIdentDevCom.h"
#include "link/TPort.h"

// The result codes of TIdentDevCom::ReadDeviceIdentity.
int ReadDesktopIdentity(TIdentDevCom& identity, TPort* port, uint8_t* record);

// Seconds since 1970-01-01 00:00 UTC of local midnight of the date, the
// local time taken as daylight-saving time.
int32_t LocalMidnightSeconds(int year, int month, int day);

// The date a short (11 bytes) or long (14 bytes) record carries; false for
// any other length.
bool IdentificationRecordDate(const uint8_t* bytes, int length, int32_t& seconds);
