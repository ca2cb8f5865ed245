/*
 * Records the state of the device in the trace's service information: power, memory, brightness,
 * free storage and trace count. The trace must already have its ZRVParameters block.
 */
#include "appcore/SorServiceInfoFiller.h"

#include <windows.h>

#include "appcore/ApplicationMembers.h"
#include "appcore/DisplayBrightness.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/FileSystemUtils.h"
#include "sor/TSorData.h"

namespace {
constexpr const char* kAssertSource = "SorServiceInfoFiller.cpp";

SYSTEM_POWER_STATUS_EX2 ReadPowerStatus()
{
  // The result of the call is not checked; if it fails, the zeroed structure reads as on battery
  // with voltage 0. TRUE asks for fresh values instead of cached ones.
  SYSTEM_POWER_STATUS_EX2 status{};
  GetSystemPowerStatusEx2(&status, sizeof status, TRUE);
  return status;
}
}  // namespace

void SorServiceInfoFiller::Fill(TSorData& data, int tracesInBuffer)
{
  FATAL_ASSERT_TEXT(data.ZRVParameters != nullptr, "data.zrvParameters");
  TSorBlockZRVParameters::ServiceInfo& info = data.ZRVParameters->Service;
  info.Valid = 1;
  // An unknown line state (255) counts as on battery.
  info.ChargerConnected = ReadPowerStatus().ACLineStatus == AC_LINE_ONLINE ? 1 : 0;
  info.BatteryVoltage = ReadPowerStatus().BatteryVoltage;
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  info.TotalRam = static_cast<uint32_t>(memory.dwTotalPhys);
  info.FreeRam = static_cast<uint32_t>(memory.dwAvailPhys);
  // A brightness of 0.75 is stored as 75.
  info.DisplayBrightness = static_cast<uint32_t>(GetDisplayBrightness() * 100);
  const uint64_t freeBytes = CFileSystemUtils::QueryDiskSpace(GetAppFileSystem().GetDataDirectoryPath()).totalFreeBytes;
  // The field has 32 bits, so 4 GiB or more is stored as the maximum instead of wrapping to a
  // small number.
  info.FreeFlashSpace = (freeBytes >> 32) == 0 ? static_cast<uint32_t>(freeBytes) : 0xFFFFFFFFu;
  info.TracesInBuffer = static_cast<uint32_t>(tracesInBuffer);
}
