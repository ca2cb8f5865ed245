/*
 * Wraps the system's power query in small helpers that take a fresh reading on each call.
 */
#include "devui/BatteryUtilsWinCE.h"

#include <cstring>

void GetPowerStatus(SYSTEM_POWER_STATUS_EX2& status)
{
  // Cleared first: if the query fails and writes nothing, the status reads as 0 % without mains
  // power.
  std::memset(&status, 0, sizeof status);
  GetSystemPowerStatusEx2(&status, sizeof status, TRUE);
}

DWORD GetBatteryVoltage()
{
  SYSTEM_POWER_STATUS_EX2 status;
  GetPowerStatus(status);
  return status.BatteryVoltage;
}

// A result of 0.0 can mean empty or unknown; IsBatteryLevelKnown tells them apart.
double GetBatteryLevel()
{
  SYSTEM_POWER_STATUS_EX2 status;
  GetPowerStatus(status);
  if (status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN)
    return 0.0;
  return status.BatteryLifePercent * 0.01;
}

bool IsBatteryLevelKnown()
{
  SYSTEM_POWER_STATUS_EX2 status;
  GetPowerStatus(status);
  return status.BatteryLifePercent < 255;
}

bool IsOnAcPower()
{
  SYSTEM_POWER_STATUS_EX2 status;
  GetPowerStatus(status);
  return status.ACLineStatus == AC_LINE_ONLINE;
}
