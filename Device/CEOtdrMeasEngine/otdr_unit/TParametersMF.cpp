/*
 * Takes a snapshot of the current range, mode, pulse, averaging and laser, and writes it out as
 * the MEAS section. Assign fills the fields from the parameter tables and the unit; WriteToFile
 * then uses only those fields, so later changes to the tables do not reach the output.
 */
#include "otdr_unit/TParametersMF.h"

#include <cmath>

#include "otdr_unit/TArrayParameters.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdr_unit/TruncToInt.h"
#include "sor/SorDistance.h"

void TParametersMF::Assign(const TArrayParameters& t, const TUnitOTDR& unit)
{
  const TRangeRecord& range = t.CurrentRange();
  const TModeRecord& mode = t.CurrentMode();
  const TPulseRecord& pulse = t.CurrentPulse();
  Model = t.ModelCode;
  Unit = unit.ID;
  Name = "";
  // The index is held as a whole number of 0.00001 steps: 146800 becomes 1.468.
  GI = t.GroupIndex * 0.00001;
  BC = t.BackscatterCoef * -0.001;
  Lmax = range.Label;
  // km into tenths of ns of one-way travel; x 0.2 gives two-way ns.
  const double k = GI != 0.0 ? SorDistance::TimeOfKm(1.0, GI) : 0.0;
  // A range value of 10000 is 1 km here. A zero GI makes k zero, and with it all three times.
  LmaxNs = range.Value * 0.0001 * k * 0.2;
  L1 = k * t.L1 * 0.2;
  L2 = k * t.L2 * 0.2;
  ExtraWindow = 0.0;
  ExtraLM = range.ExtraLM;
  dL = mode.Label;
  Serial = mode.Serial;
  Takt = mode.Takt;
  X = static_cast<uint16_t>(mode.X);
  Sum = mode.Sum;
  Pulse = pulse.Label;
  PulseNs = pulse.Value;
  ExtraTP = pulse.ExtraTP;
  flTime = static_cast<uint16_t>(t.TimeMode);
  ScaleAVR = static_cast<uint16_t>(t.ScaleAVR);
  // One of the two figures is chosen and the other follows from it. With a chosen time the average
  // count is the computed one; otherwise the seconds are averages times pass time, so 100 passes
  // of 0.155 s give 15.
  if (t.TimeMode != 0) {
    AVR = static_cast<uint16_t>(t.AvrComputed);
    TimeS = static_cast<uint16_t>(TArrayParameters::ValueAt(t.TimeValues, t.Time));
  } else {
    AVR = static_cast<uint16_t>(TArrayParameters::ValueAt(t.AvrValues, t.Avr));
    TimeS = static_cast<uint16_t>(TruncToInt(t.AvrInUse * t.PassTime()));
  }
  FastMs = static_cast<uint16_t>(TArrayParameters::ValueAt(t.FastValues, t.Fast));
  SavedScaleAVR = static_cast<uint16_t>(t.ScaleAVRLimit);
  // Without lasers the laser number, wavelength, flag section and switches keep their earlier
  // values.
  if (unit.LaserTableSize() == 0)
    return;
  NumLaser = unit.ActiveLaser;
  const TLaserRecord* laser = unit.Laser(unit.ActiveLaser);
  WL = laser != nullptr ? static_cast<int16_t>(laser->NW) : 0;
  // The section is copied because Switches.Read may append a ModeZ key to the one it is given.
  FlagSection = t.FlagSection ? std::make_unique<TIniSection>(*t.FlagSection) : nullptr;
  if (FlagSection)
    Switches.Read(*FlagSection);
}

void TParametersMF::WriteToFile(TIni& ini) const
{
  TIniSection& s = *ini.AddSection(TString("MEAS").Append("").c_str());
  s.SetInt("Model", Model);
  s.SetString("Unit", Unit.c_str());
  s.SetDouble("GI", GI);
  s.SetDouble("BC", BC);
  if (!Name.IsEmpty())
    s.SetString("Name", Name.c_str());
  s.SetDouble("Lmax", Lmax);
  s.SetDouble("Lmax(nS)", LmaxNs);
  s.SetDouble("L1", L1);
  s.SetDouble("L2", L2);
  s.SetInt("ExtraLM", ExtraLM != 0 ? 1 : 0);
  s.SetInt("Takt", Takt);
  s.SetDouble("Sum", Sum);
  s.SetInt("Serial", Serial);
  if (X > 1)
    s.SetInt("X", X);
  s.SetDouble("Pulse", Pulse);
  s.SetDouble("Pulse(nS)", PulseNs);
  s.SetInt("ExtraTP", ExtraTP != 0 ? 1 : 0);
  s.SetInt("NumLaser", NumLaser);
  s.SetInt("WL", WL);
  s.SetInt("flTime", flTime);
  s.SetInt("AVR", AVR);
  s.SetInt("ScaleAVR", ScaleAVR);
  s.SetInt("Time(s)", TimeS);
  s.SetInt("Fast(ms)", FastMs);
  // The flag section's own keys take precedence over the switch words. Keys without a value are
  // skipped, and the section's name becomes a key holding the number copied, so three copied keys
  // give 3.
  if (FlagSection) {
    int32_t written = 0;
    for (const auto& key : FlagSection->GetKeys()) {
      if (!key->HasValue())
        continue;
      s.SetKey(key->GetName(), key->GetValue());
      ++written;
    }
    s.SetInt(FlagSection->GetName(), written);
  } else {
    Switches.Write(s);
  }
}
