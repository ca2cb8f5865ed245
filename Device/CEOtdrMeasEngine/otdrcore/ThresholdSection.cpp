/*
 * Refreshes a threshold set from one named section of the ini file the set itself names.
 */
#include "otdrcore/ThresholdSection.h"

#include "analysis/TTH.h"
#include "utility/TIni.h"

bool ReadThresholdSection(TTH& th, const char* sectionName)
{
  TIni ini(th.GetFileName().c_str());
  const bool loaded = ini.Load() == 0;
  TIniSection& s = *ini.AddSection(sectionName);
  if (!loaded)
    return false;
  // Each current value is passed as the default for its key, so successive sections build on what
  // the set already holds.
  th.THLoss = s.GetDouble("THLoss", th.THLoss);
  th.THRef = s.GetDouble("THRef", th.THRef);
  th.THEnd = s.GetDouble("THEnd", th.THEnd);
  th.THEndPON = s.GetDouble("THEndPON", th.THEndPON);
  th.Event = s.GetDouble("Event", th.Event);
  th.dBkm = s.GetDouble("dBkm", th.dBkm);
  th.polar = s.GetDouble("polar", th.polar);
  th.RefSat = s.GetDouble("RefSat", th.RefSat);
  th.MinPin = s.GetInt("MinPin", th.MinPin);
  return true;
}
