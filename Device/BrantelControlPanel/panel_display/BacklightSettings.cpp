/*
 * Loads the two switch-off times and their on/off flags from the user's registry and stores them
 * back, then sets a named event for whoever waits on it. Each kind keeps its time in one of two
 * values, picked by its flag, so the time survives while the kind is switched off.
 */
#include "BacklightSettings.h"

#include "win/handle.h"
#include "win/sync.h"

namespace {

constexpr DWORD kDefaultBatteryTimeout = 15;
constexpr DWORD kDefaultAcTimeout = 60;

void SaveKind(CPanelRegKey& key, bool on, DWORD time, LPCTSTR use, LPCTSTR live, LPCTSTR old)
{
  if (on) {
    key.WriteDword(use, 1);
    key.WriteDword(live, time);
  } else {
    // Battery switched off with 120 seconds: BatteryTimeout is removed, UseBattery becomes 0 and
    // OldBatteryTimeout 120, which is where Read then looks.
    key.DeleteValue(live);
    key.WriteDword(use, 0);
    key.WriteDword(old, time);
  }
}

}  // namespace

BacklightSettings BacklightSettings::Read()
{
  CPanelRegKey key;
  key.Open(HKEY_CURRENT_USER, kBacklightKey);
  BacklightSettings settings;
  settings.useBattery = key.ReadDword(u"UseBattery", 1);
  settings.useExt = key.ReadDword(u"UseExt", 1);
  settings.batteryTimeout = settings.useBattery != 0 ? key.ReadDword(u"BatteryTimeout", kDefaultBatteryTimeout)
                                                     : key.ReadDword(u"OldBatteryTimeout", kDefaultBatteryTimeout);
  settings.acTimeout = settings.useExt != 0 ? key.ReadDword(u"ACTimeout", kDefaultAcTimeout)
                                            : key.ReadDword(u"OldACTimeout", kDefaultAcTimeout);
  return settings;
}

void BacklightSettings::Save() const
{
  CPanelRegKey key;
  key.Create(HKEY_CURRENT_USER, kBacklightKey);
  SaveKind(key, useBattery != 0, batteryTimeout, u"UseBattery", u"BatteryTimeout", u"OldBatteryTimeout");
  SaveKind(key, useExt != 0, acTimeout, u"UseExt", u"ACTimeout", u"OldACTimeout");
  // When the name already exists, this opens that event instead of making a second one.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, kBacklightChangeEvent);
  if (event != nullptr) {
    SetEvent(event);
    CloseHandle(event);
  }
  key.Close();
}
