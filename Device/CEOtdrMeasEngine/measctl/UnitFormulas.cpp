/*
 * Turns a unit's calibration fields and its active laser record into gains, linearity corrections,
 * a laser choice and PWM limits, and fills a unit from a device's memory record. ModeGain is the
 * centre of the gain formulas: TailLevel builds on it and CalibrateModeOffset solves it for the
 * offset. Most functions only read the unit, but calibrating the offset, selecting the temperature
 * set and choosing the shortest wavelength store their result in it.
 */
#include "UnitFormulas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TMeasDeviceRoot.h"
#include "utility/TIni.h"

namespace unitformulas {

namespace {

// The active laser record; an empty record for a unit without lasers.
const TLaserRecord& Active(const TUnitOTDR& u)
{
  // Static, so the returned reference stays valid after the call.
  static const TLaserRecord kNone{};
  const TLaserRecord* l = u.Laser(u.ActiveLaser);
  return l ? *l : kNone;
}

// Power ratio of v dB (one-way).
double Ratio(double v) { return std::pow(10.0, v / 5.0); }

bool SameNameAndKind(const TUnitOTDR& u, int32_t i)
{
  const TLaserRecord* a = u.Laser(u.ActiveLaser);
  const TLaserRecord* l = u.Laser(i);
  if (!a || !l)
    return false;
  return u.GetLaserName(i).Equals(u.GetActiveLaserName()) && l->FB[0] == a->FB[0];
}

}  // namespace

double GainSwitchFactor(const TUnitOTDR& u) { return Ratio(std::fabs(u.swG_5dB)); }

double GainStepDb(const TUnitOTDR& u)
{
  // Bits 0 and 1 of GainIndex each switch in one step: with swG_5dB at -5 and swG2 at 3, index 1
  // gives 5 and index 3 gives 8.
  return ((u.GainIndex & 1) != 0) * std::fabs(u.swG_5dB) + ((u.GainIndex & 2) != 0) * std::fabs(u.swG2);
}

double GainRatioFactor(const TUnitOTDR& u) { return Ratio(std::fabs(u.swG_5dB + u.swG2)) / Ratio(GainStepDb(u)); }

double ModeGain(const TUnitOTDR& u, int32_t mode, int32_t inDb, double w)
{
  const double t = u.Temperature;
  const TLaserRecord& l = Active(u);
  double g;
  // A nonzero mode ignores w and the laser. In mode 0 a positive ModeOffset takes the place of dM.
  // The pM term falls from half of pM at w = 0 to nothing at w = 10000.
  if (mode != 0)
    g = (t - 25) * u.dMdT2 + u.dM2;
  else if (u.ModeOffset > 0)
    g = (0.5 - w * 5e-5) * u.pM + (t - 25) * u.dMdT + l.ddM + u.ModeOffset;
  else
    g = (t - 25) * u.dMdT + l.ddM + u.dM + (0.5 - w * 5e-5) * u.pM;
  return inDb != 0 ? g : std::pow(10.0, g * 0.2);
}

double CalibrateModeOffset(TUnitOTDR& u, double w, double measured)
{
  const TLaserRecord& l = Active(u);
  // Takes every other mode 0 term off the measured dB value, so that ModeGain at the same w and
  // temperature returns the measurement, up to float rounding. That holds only for a positive
  // offset, since ModeGain otherwise falls back to dM.
  const double a = measured - l.ddM;
  const double b = (u.Temperature - 25) * u.dMdT;
  const float e = static_cast<float>(a - b);
  const double d = (0.5 - w * 5e-5) * u.pM;
  u.ModeOffset = static_cast<float>(e - d);
  return u.ModeOffset;
}

int32_t SelectTemperatureSet(TUnitOTDR& u, double t)
{
  // The second-set enable is the word that follows NonlinearityOff.
  const int32_t r = u.dM2 > 0 && t > u.Tm2 && u.NonlinearityOff != 0 && u.ModuleWord4 != 0 ? 1 : 0;
  // The field becomes 1 for the first set and 2 for the second. It never turns 0 here, so a later
  // call can select again, and a field that was 0 stays 0.
  if (u.NonlinearityOff != 0)
    u.NonlinearityOff = static_cast<int16_t>(1 << r);
  return r;
}

double TailLevel(const TUnitOTDR& u, double w)
{
  const double g = ModeGain(u, 0, 1, w);
  const double v = Active(u).dLF + u.LF;
  // When the gain equals dM the power term is 1 and the result is just v.
  return (std::pow(10.0, (g - u.dM) * 0.2) - 1) * u.tLF * v + v;
}

double LinearityGain(const TUnitOTDR& u, double x)
{
  if (x <= 0 || u.NonlinearityOff != 0)
    return 1.0;
  return 1 + (Active(u).dLF + u.LF) * x - u.LF2 * x * x;
}

double LinearizedValue(const TUnitOTDR& u, double x)
{
  if (x <= 0)
    return 1.0;
  // The correction is looked up at x divided by the gain ratio but applied to x itself.
  return x * LinearityGain(u, x / GainRatioFactor(u));
}

float DefaultBackscatter(const TUnitOTDR& u)
{
  const TLaserRecord& l = Active(u);
  if (l.FB[0] == 'M')
    return l.NW == 850 ? -72.0f : -76.0f;
  return l.NW == 1310 ? -79.0f : -81.0f;
}

int16_t ChooseLaserForRange(const TUnitOTDR& u, float length)
{
  const TLaserRecord* active = u.Laser(u.ActiveLaser);
  if (u.TL == 1 || (active && active->FB[0] == 'M'))
    return u.ActiveLaser;
  int32_t target = 1550;
  float best = 30.0f;
  if (u.dM < 0.1) {
    // The score adds a distance penalty to P1, and the lowest wins. At length 100, k is 0.056, so
    // 1310 scores 14 + P1 and 1550 scores 0.56 + P1. If no score is below 30, the target stays
    // 1550.
    const double k = length * 0.00056;
    for (int32_t i = 0; i < u.LaserTableSize(); ++i) {
      const TLaserRecord* l = u.Laser(i);
      const float s = static_cast<float>(std::abs(l->NW - 1560) * k + l->P1);
      if (s < best) {
        target = l->NW;
        best = s;
      }
    }
  }
  if (u.TL < 1 || !active || active->NW == target)
    return u.ActiveLaser;
  int16_t result = u.ActiveLaser;
  int32_t nearest = target;  // must be strictly closer than the target itself
  for (int32_t i = 0; i < u.LaserTableSize(); ++i) {
    // Only a laser with the active one's name and kind may replace it.
    if (!SameNameAndKind(u, i))
      continue;
    const int32_t d = std::abs(u.Laser(i)->NW - target);
    if (d < nearest) {
      nearest = d;
      result = static_cast<int16_t>(i);
    }
  }
  return result;
}

int16_t ChooseShortestWavelength(TUnitOTDR& u)
{
  if (u.TL < 1 || !u.Laser(u.ActiveLaser))
    return u.ActiveLaser;
  const int32_t n = u.Laser(u.ActiveLaser)->NW;
  int16_t chosen = u.ActiveLaser;
  for (int32_t i = 0; i < u.LaserTableSize(); ++i)
    if (u.Laser(i)->NW < n && SameNameAndKind(u, i))
      chosen = static_cast<int16_t>(i);
  u.ActiveLaser = chosen;
  return chosen;
}

int32_t PwmLowLimit(const TUnitOTDR& u)
{
  const double t2 = std::max(u.Temperature, u.Temperature2);
  if (u.CoolerValue <= 0 || t2 < 5.0)
    return u.PWMin;
  // With PWMin 0 and PWMax 800 the middle is 400 and the margin 100, giving a low limit of 300
  // here and a high limit of 500 in PwmHighLimit. Below 5 degrees, or without a positive cooler
  // value, the full range down to PWMin stays open.
  return (u.PWMax - u.PWMin + 1) / 2 - u.PWMax / 8;
}

int32_t PwmHighLimit(const TUnitOTDR& u)
{
  const double t2 = std::max(u.Temperature, u.Temperature2);
  // Mirrors the low limit: above 35 degrees the full range up to PWMax opens.
  if (u.CoolerValue <= 0 || t2 > 35.0)
    return u.PWMax;
  return (u.PWMax - u.PWMin + 1) / 2 + u.PWMax / 8;
}

float ApdMatchScore(const TUnitOTDR& u, double x)
{
  if (x < 0.1 || u.ApdValue1 < 0.1)
    return 0.0f;
  const int32_t h = (u.PWMax + u.PWMin) / 2;
  const float r = static_cast<float>(x / u.ApdValue1);
  const float kApd = static_cast<float>(u.kAPD);
  // Dividing the smaller by the larger makes deviations symmetric: for a positive kAPD, a ratio of
  // twice or half of it scores 0.5.
  float f = r > kApd ? kApd / r : r / kApd;
  // The bias dead band is the word that follows PWTm.
  const int32_t d = std::max(std::abs(u.PwmStep - h) - u.ModuleInt1, 0);
  if (h == 0)
    return f;
  f = static_cast<float>(f / (1.0 + (d / h) * 0.01));
  if (d > u.PWdW)
    return static_cast<float>(f / ((d - u.PWdW) / h * 0.2 + 1.0));
  return f;
}

}  // namespace unitformulas

int32_t ReadUnitFromDevice(TUnitOTDR& unit, TMeasDeviceRoot& device, int32_t mode)
{
  TString text;
  const int32_t count = device.ReadMemoryRecord(mode, text);
  // A count below 1 goes straight back to the caller and leaves the unit untouched.
  if (count < 1)
    return count;
  unit.HardwareText = text;
  TIni ini;
  ini.LoadFromText(text);
  unit.ReadFromIni(ini, "");
  return count;
}
