// When the back-light switches off, on battery and on external power: the
// values under HKCU "ControlPanel\BackLight".
#pragma once

#include "panelframe/PanelRegKey.h"

struct BacklightSettings {
  DWORD useBattery = 0;
  DWORD batteryTimeout = 0;
  DWORD useExt = 0;
  DWORD acTimeout = 0;

  // A missing key reads as 0 everywhere.
  static BacklightSettings Read();
  // The times of the lists; a time of a switched-off kind goes to the "Old"
  // value and its live value is removed. Then the change is announced.
  void Save() const;
};

inline constexpr LPCTSTR kBacklightKey = u"ControlPanel\\BackLight";
inline constexpr LPCTSTR kBacklightChangeEvent = u"BackLightChangeEvent";
