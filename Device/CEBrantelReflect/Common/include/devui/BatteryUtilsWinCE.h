// The battery as the system's power-status service reports it; every query
// asks for fresh values.
#pragma once

#include "win/sysinfo.h"

void GetPowerStatus(SYSTEM_POWER_STATUS_EX2& status);
DWORD GetBatteryVoltage();
// 0.0 … 1.0; 0.0 when the level is unknown.
double GetBatteryLevel();
bool IsBatteryLevelKnown();
// Only line-power status 1; offline and unknown are not.
bool IsOnAcPower();
