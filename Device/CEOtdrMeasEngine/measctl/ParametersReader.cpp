/*
 * Fills a parameter record from settings, using the record's present values as defaults for most
 * keys, and tells which shot counts allow a read-out. Some defaults build on fields read just
 * before them, so the order of the reads matters.
 */
#include "ParametersReader.h"

namespace {

// Averaging steps (multiples of ScaleAVR) at which a trace may be read out.
constexpr int32_t kReadOutSteps[] = {1,  2,  3,  4,  6,  8,  10, 12, 14, 16, 19, 22,
                                     25, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64};

template <typename T>
T Int(TIniSection& s, const char* key, T current)
{
  return static_cast<T>(s.GetInt(key, current));
}

TString Text(TIniSection& s, const char* key, const TString& current)
{
  return TString(s.GetString(key, current.c_str()));
}

}  // namespace

void ReadParametersSection(TParametersMF& r, TIniSection& s)
{
  r.Model = Int(s, "Model", r.Model);
  r.Unit = Text(s, "Unit", r.Unit);
  r.Name = Text(s, "Name", r.Name);
  r.GI = s.GetDouble("GI", r.GI);
  r.BC = s.GetDouble("BC", r.BC);
  r.Lmax = s.GetDouble("Lmax", r.Lmax);
  // Two-way nanoseconds of the range in km at group index GI.
  r.LmaxNs = s.GetDouble("Lmax(nS)", r.GI * r.Lmax * 6666.666666666666);
  r.L1 = s.GetDouble("L1", r.L1);
  r.L2 = s.GetDouble("L2", r.LmaxNs);
  // A missing key clears the flag, whatever the record held before.
  r.ExtraLM = s.GetInt("ExtraLM", 0) > 0 ? 1 : 0;
  r.ExtraWindow = 0.0;
  r.dL = s.GetDouble("dL", r.dL);
  r.Takt = Int(s, "Takt", r.Takt);
  r.Sum = s.GetDouble("Sum", r.Sum);
  r.Serial = Int(s, "Serial", r.Serial);
  r.X = Int<uint16_t>(s, "X", 1);
  r.Pulse = s.GetDouble("Pulse", r.Pulse);
  r.PulseNs = s.GetDouble("Pulse(nS)", r.Pulse);
  r.ExtraTP = s.GetInt("ExtraTP", 0) > 0 ? 1 : 0;
  r.NumLaser = Int(s, "NumLaser", r.NumLaser);
  r.WL = Int(s, "WL", r.WL);
  r.flTime = Int(s, "flTime", r.flTime);
  r.AVR = Int(s, "AVR", r.AVR);
  r.ScaleAVR = Int(s, "ScaleAVR", r.ScaleAVR);
  r.SavedScaleAVR = r.ScaleAVR;
  r.TimeS = Int(s, "Time(s)", r.TimeS);
  r.FastMs = Int(s, "Fast(ms)", r.FastMs);
  r.Switches.Read(s);
  const int32_t h = r.Switches.hPoints;
  // hPoints 3 gives 8; outside 0 to 31 the shift would be undefined, so the factor is 0.
  r.HPointsFactor = h >= 0 && h < 32 ? static_cast<int32_t>(uint32_t{1} << h) : 0;
}

TIniSection* ReadParametersFromIni(TParametersMF& record, TIni& ini)
{
  const TString name = TString("MEAS") + "";
  TIniSection* section = ini.AddSection(name.c_str());
  ReadParametersSection(record, *section);
  return section;
}

int32_t ReadParametersFromFile(TParametersMF& record, const char* fileName)
{
  TIni ini(fileName);
  const int32_t loaded = ini.Load();
  ReadParametersFromIni(record, ini);
  return loaded;
}

int32_t IsValidPointDivisor(const TParametersMF& record, int32_t shots)
{
  // 64 bits keep the products below from overflowing.
  const int64_t s = record.ScaleAVR;
  // Beyond 64 steps every fourth step counts: with ScaleAVR 10, 680 passes and 650 does not. The
  // zero test guards the remainder.
  if (shots > 64 * s)
    return s != 0 && shots % (4 * s) == 0 ? 1 : 0;
  for (int32_t t : kReadOutSteps)
    if (shots == s * t)
      return 1;
  return 0;
}
