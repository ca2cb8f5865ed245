/*
 * Converts between two records that share a name: the one here, whose layout the measurement
 * module relies on, and the engine's in the global namespace. Assign lets the engine compute the
 * values and copies them over, and AssignForLaser then replaces the laser choice. For writing,
 * ToEngineRecord goes the other way and WriteSection lets the engine produce the keys, so the
 * rules for values and key names stay in the engine.
 */
#include "TParametersMF.h"

#include <cmath>

#include "TArrayParameters.h"
#include "otdr_unit/TParametersMF.h"
#include "otdr_unit/TUnitOTDR.h"

namespace lumivex {

// The engine fills and writes its own form of the record; this one keeps
// the module's field order.
void TParametersMF::Assign(const TArrayParameters& set, const TUnitOTDR& unit)
{
  ::TParametersMF e;
  // The switches go in first so that the engine's Assign starts from those set here. They are
  // taken back only together with a flag section.
  e.Switches = Switches;
  e.Assign(set, unit);
  Model = static_cast<uint16_t>(e.Model);
  Unit = e.Unit;
  GI = e.GI;
  BC = e.BC;
  Lmax = e.Lmax;
  LmaxNs = e.LmaxNs;
  L1 = e.L1;
  L2 = e.L2;
  ExtraLM = e.ExtraLM;
  // These brace lists fill the members by position, so they depend on the declaration order in the
  // header.
  Resolution = {e.dL, e.Serial, e.Takt, static_cast<int16_t>(e.X), e.Sum};
  Pulse = {e.Pulse, e.PulseNs, e.ExtraTP};
  flTime = static_cast<int16_t>(e.flTime);
  ScaleAVR = static_cast<int16_t>(e.ScaleAVR);
  AVR = static_cast<int16_t>(e.AVR);
  // Taken from the set, not from the engine's record, and cut to whole seconds: 12.9 gives 12.
  TimeS = static_cast<int16_t>(std::trunc(set.AveragingSeconds()));
  FastMs = static_cast<int16_t>(e.FastMs);
  ScaleAVRDefault = static_cast<int16_t>(e.SavedScaleAVR);
  // With no laser table, NumLaser, WL, the flag section and the switches keep their earlier
  // values.
  if (unit.LaserTableSize() == 0)
    return;
  NumLaser = e.NumLaser;
  WL = e.WL;
  if (e.FlagSection != nullptr) {
    FlagSection = std::move(e.FlagSection);
    Switches = e.Switches;
  }
}

void TParametersMF::AssignForLaser(const TArrayParameters& set, const TUnitOTDR& unit, int wavelength)
{
  Assign(set, unit);
  int16_t laser = 0;
  // The first laser with the wavelength wins; without a match index 0 remains. With lasers 1310
  // and 1550, asking for 1625 gives NumLaser 0 and WL 1310, the wavelength of the laser actually
  // chosen. An empty table gives WL 0.
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i) {
    if (unit.Laser(i)->NW == wavelength) {
      laser = static_cast<int16_t>(i);
      break;
    }
  }
  const TLaserRecord* record = unit.Laser(laser);
  NumLaser = laser;
  WL = record != nullptr ? static_cast<int16_t>(record->NW) : 0;
}

::TParametersMF TParametersMF::ToEngineRecord() const
{
  ::TParametersMF e;
  e.Model = static_cast<int16_t>(Model);
  e.Unit = Unit;
  e.Name = Name;
  e.GI = GI;
  e.BC = BC;
  e.Lmax = Lmax;
  e.LmaxNs = LmaxNs;
  e.L1 = L1;
  e.L2 = L2;
  e.ExtraLM = ExtraLM;
  e.dL = Resolution.Label;
  e.Serial = Resolution.Serial;
  e.Takt = Resolution.Takt;
  e.X = static_cast<uint16_t>(Resolution.X);
  e.Sum = Resolution.Sum;
  e.Pulse = Pulse.Label;
  e.PulseNs = Pulse.Value;
  e.ExtraTP = Pulse.Extra;
  // The casts undo the narrowing in Assign: 40000 is held as -25536 and comes out as 40000 again.
  e.flTime = static_cast<uint16_t>(flTime);
  e.ScaleAVR = static_cast<uint16_t>(ScaleAVR);
  e.AVR = static_cast<uint16_t>(AVR);
  e.TimeS = static_cast<uint16_t>(TimeS);
  e.FastMs = static_cast<uint16_t>(FastMs);
  e.SavedScaleAVR = static_cast<uint16_t>(ScaleAVRDefault);
  e.NumLaser = NumLaser;
  e.WL = WL;
  e.Switches = Switches;
  // The section is copied because the engine's record owns its own and this method must leave the
  // member intact.
  e.FlagSection = FlagSection != nullptr ? std::make_unique<TIniSection>(*FlagSection) : nullptr;
  return e;
}

void TParametersMF::WriteSection(TIni& ini, const char* suffix) const
{
  // The engine writes to a section named MEAS, so it writes to a scratch ini first and the keys
  // are copied from there. Suffix "2" gives MEAS2; null counts as empty.
  TIni scratch;
  ToEngineRecord().WriteToFile(scratch);
  TIniSection* written = scratch.FindSection("MEAS");
  TIniSection& target = *ini.AddSection((TString("MEAS") + (suffix != nullptr ? suffix : "")).c_str());
  for (const auto& key : written->GetKeys())
    target.SetKey(key->GetName(), key->GetValue());
}

int TParametersMF::WriteToFile(const char* path) const
{
  TIni ini(path);
  WriteSection(ini, "");
  return ini.Save();
}

}  // namespace lumivex
