// The photodiode bias regulation: the receiver noise is kept near kAPD
// times the reference noise by moving the bias step. A coarse regulation,
// a search driven by the unit's match score, the periodic check during
// measurements and the calibration loop on request.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "TMeasDevice.h"
#include "UnitFormulas.h"
#include "utility/TLogFile.h"

namespace {

void LogText(const char* name, const char* text)
{
  if (TLogFile* log = MeasHostLog())
    log->WriteLine(name, text);
}

int32_t Bounded(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

int32_t TMeasDevice::AdjustApdBias(int32_t argument)
{
  TUnitOTDR& u = *Unit;
  const int32_t c = (u.PWMax + 1) / 16;
  const int32_t lo = unitformulas::PwmLowLimit(u);
  const int32_t hi = unitformulas::PwmHighLimit(u);
  int32_t s = u.PwmStart;
  // Every step handed to the register is also the start of the next regulation.
  auto setStep = [this, &u, &s](int32_t step) {
    SetGainIndex(step);
    u.PwmStart = u.PwmStep;
    s = step;
  };
  auto pause = [this](int32_t ms) { Pause(ms); };
  // 1. A fixed step.
  if (u.PWFix >= 0) {
    if (u.PWFix != u.PwmStart)
      SetGainIndex(u.PWFix);
    u.PwmStep = u.PWFix;
    u.PwmStart = u.PwmStep;
    return u.PwmStep;
  }
  // 2. No bias to regulate.
  if (u.PWMax <= 4)
    return -1;
  // 3.
  AfterStop = 0;
  u.GainIndex = 0;
  u.NonlinearityOff = static_cast<int16_t>(argument);
  (*HwConst)[5] = 1;
  // 4. A configured reference noise needs no reference measurement.
  if (argument != 0 && u.sqo0 > 0)
    return s;
  // 5. Once regulated, the quality search is tried first.
  if (CodeByte() >= 109 && argument == 0 && u.ApdValue2 > 0) {
    s = TuneAPD(16);
    if (s > lo)
      return s;
  }
  // 6.
  if (s < lo && argument == 0)
    setStep(lo);
  // 7. The first regulation starts from a known step.
  if (u.ApdValue2 <= 0) {
    setStep(argument != 0 ? 0 : u.PWMax / 2);
    pause(30);
  }
  // 8.
  SetPath();
  SetOverload(1, 0);
  // 9.
  double z = 0.0, sqo = 0.0, spread = 0.0;
  const int32_t got = u.ApdValue2 <= 0 ? MeasureNoise(z, sqo, u.SqoSpread, 30 * (argument != 0 ? 1 : 0) + 2)
                                       : MeasureNoise(z, sqo, spread, 2);
  u.CheckZ = z;
  if (got < 1)
    return 0;
  // 10. A saturated receiver.
  if (z > 0.9) {
    setStep(lo);
    pause(30);
    ReadNoiseSample(z, sqo);
    if (z > 0.9) {
      u.ApdValue1 = std::min(u.ApdValue1, sqo);
      if (!(argument == 0 && u.PwmStep != lo))
        return 0;
      s = u.PwmStep;
    } else {
      s = lo;
    }
  }
  // 11. Reference mode: the reference noise is taken, not regulated.
  if (argument != 0) {
    if (u.ApdValue2 <= 0)
      u.ApdValue1 = sqo;
    if (sqo >= 0.975 * u.ApdValue1 && sqo <= 1.025 * u.ApdValue1)
      return s;
    double z2 = 0.0, sqo2 = 0.0;
    MeasureNoise(z2, sqo2, u.SqoSpread, 16);
    u.ApdValue1 = (u.ApdValue1 + sqo2) / 2;
    return s;
  }
  // 12. The target band.
  if (u.ApdValue2 <= 0 && sqo > 0 && sqo < u.ApdValue1)
    u.ApdValue1 = u.sqo0 > 0 ? u.sqo0 : sqo;
  if (u.sqo0 > 0)
    u.ApdValue1 = u.sqo0;
  const double T = u.ApdValue1 * u.kAPD;
  const double L = 0.975 * T, H = 1.025 * T;
  const auto inBand = [&]() { return sqo >= L && sqo <= H; };
  // 13. Fine check of a unit regulated before.
  if (u.ApdValue2 > 0) {
    for (int32_t round = 0; round < 3; ++round) {
      double sum = 0.0, sample = sqo;
      int32_t taken = 0;
      for (;;) {
        if (taken > 0 && ReadNoiseSample(z, sample) < 1)
          break;
        ++taken;
        sum += sample;
        if (sample > L && sample < H) {
          u.ApdValue2 = sample;
          return s;
        }
        if (!(sample > 0.95 * L) || sample >= 1.1 * H || taken >= 4)
          break;
      }
      const double M = taken > 0 ? sum / taken : 0.0;
      int32_t d = 0;
      if (M > H && M < 1.1 * H)
        d = -1;
      else if (M > 0.95 * L && M < L)
        d = 1;
      if (d == 0 || round == 2)
        break;
      setStep(s + d);
      ReadNoiseSample(z, sqo);
    }
  }
  // 14. Coarse regulation.
  for (int32_t n = 0; n < 150 && !inBand(); ++n) {
    int32_t change = 0;
    if (sqo < L)
      change = sqo >= 0.95 * L ? 1 : sqo >= 0.9 * L ? c / 2 : c;
    else if (sqo > H)
      change = sqo <= 1.2 * H ? -1 : sqo <= 2 * H ? -c / 2 : -c;
    setStep(Bounded(s + change, lo, hi));
    if (std::abs(change) > 1)
      pause(2);
    if (ReadNoiseSample(z, sqo) < 1)
      return 0;
    if (s <= lo || s >= hi)
      break;
  }
  // 15.
  if (MeasureNoise(z, sqo, u.SqoSpread, 8) < 1)
    return 0;
  auto done = [this, &u, &sqo, &s]() {
    u.ApdTick = static_cast<int32_t>(GetTickCount());
    u.ApdValue2 = sqo;
    return s;
  };
  if (sqo >= 0.99 * T && sqo <= 1.01 * T)
    return done();
  // 16. Step down while the noise is at or above the target.
  double q = 2.0;
  int32_t taken = 0;
  while (s > 0 && sqo >= 0.99 * T && taken < 199) {
    q = sqo / u.ApdValue1;
    setStep(s - 1);
    double before = sqo;
    while (taken < 199) {
      if (sqo < 1.02 * T) {
        double zx = 0.0, discarded = 0.0;
        ReadNoiseSample(zx, discarded);
        ++taken;
      }
      if (ReadNoiseSample(z, sqo) < 1)
        return 0;
      ++taken;
      if (sqo < before)
        break;
      before = sqo;
    }
  }
  // 17. s or s + 1, whichever lies nearer the target by ratio.
  const double ratio = sqo / u.ApdValue1;
  if (q / u.kAPD < u.kAPD / ratio) {
    setStep(s + 1);
    if (ReadNoiseSample(z, sqo) < 1)
      return 0;
    if ((sqo / u.ApdValue1) / u.kAPD > u.kAPD / ratio)
      setStep(s - 1);
  } else {
    if (ReadNoiseSample(z, sqo) < 1)
      return 0;
    if (q / u.kAPD >= u.kAPD / (sqo / u.ApdValue1))
      return done();
    setStep(s + 1);
  }
  // 18.
  if (ReadNoiseSample(z, sqo) < 1)
    return 0;
  s = u.PwmStep;
  return done();
}

int32_t TMeasDevice::TuneAPD(int32_t samples)
{
  TUnitOTDR& u = *Unit;
  double e = u.PWMax > 128 ? 0.01 : 0.02;
  if (u.ModeOffset > 0)
    e = 0.03;
  const int32_t lo = unitformulas::PwmLowLimit(u);
  const int32_t hi = Options[kOptPwdXapd] != 0 ? u.PWMax : unitformulas::PwmHighLimit(u);
  const double T = u.kAPD * u.ApdValue1;
  const double L = (1 - e) * T, H = (1 + e) * T;
  const int32_t p0 = u.PwmStep;
  // 1.
  if (u.PWFix >= 0) {
    if (u.PWFix != u.PwmStart)
      SetGainIndex(u.PWFix);
    return u.PwmStep;
  }
  // 2.
  if (u.PWMax <= 4 || Options[kOptTwoK] != 0)
    return -1;
  // 3.
  SetPath();
  SetOverload(1, 0);
  int32_t best = p0, misses = 0;
  float qPrev = 0.0f;
  double sqoPrev = T;
  struct Row {
    int32_t step;
    double z, sqo, spread;
    float q;
  };
  std::vector<Row> rows;
  double z = 0.0, sqo = 0.0;
  // The step programmed follows PwmStart whenever it moves.
  auto program = [this, &u]() {
    if (u.PwmStart != u.PwmStep)
      SetGainIndex(u.PwmStart);
    u.PwmStart = u.PwmStep;
  };
  // 4.
  for (;;) {
    // a.
    int32_t got = MeasureNoise(z, sqo, u.SqoSpread, samples);
    if (z > 0.25 && u.PwmStart > 0) {
      u.PwmStart -= u.PWMax / 10;
      program();
      Pause(20);
      got = MeasureNoise(z, sqo, u.SqoSpread, samples);
      // The quality of this extra row is not measured; it shows 0.
      rows.push_back({u.PwmStart, z, sqo, u.SqoSpread, 0.0f});
      if (z > 0.9 && u.PwmStart == lo) {
        char text[96];
        std::snprintf(text, sizeof text, "pwm:%d z=%4.2f sqo=%4.2f dsqo=%4.2f", u.PwmStep, z, sqo, u.SqoSpread);
        LogText("TuneAPD ", text);
        return -1;
      }
    }
    // b.
    u.ApdValue2 = sqo;
    if (got < 1 || sqo <= 0)
      return -1;
    // c.
    int32_t f = 0;
    if (L < sqo && sqo < H)
      f = u.PwmStart == best ? 2 : 1;
    // d.
    const float Q = unitformulas::ApdMatchScore(u, sqo);
    if (Q > qPrev) {
      best = u.PwmStart;
      misses = 0;
      if ((sqoPrev < L && sqo > H) || (sqo < L && sqoPrev > H))
        f = 3;
    } else if (f == 0) {
      ++misses;
    }
    if (Q + e / 2 > 1)
      f = 3;
    // e.
    rows.push_back({u.PwmStart, z, sqo, u.SqoSpread, Q});
    // f.
    int32_t next = u.PwmStart;
    if (sqo > H)
      next -= sqo > 2 * H ? u.PWMax / 31 : 1;
    else if (sqo < L)
      next += 1;
    else if (Q < 1 - e)
      next += sqo > T ? -1 : 1;
    u.PwmStart = Bounded(next, lo, hi);
    if (u.PwmStart != u.PwmStep) {
      program();
      Pause(5);
    }
    // g.
    if (Q <= qPrev && misses >= 3 && best - u.PwmStart <= 1)
      break;
    if (!(u.PwmStart != p0 && f < 2 && rows.size() < 60))
      break;
    qPrev = Q;
    sqoPrev = sqo;
  }
  // 5.
  if (u.PwmStart != best || u.PwmStep != best) {
    u.PwmStart = best;
    program();
  }
  // 6.
  if (rows.size() >= 60) {
    char text[128];
    std::snprintf(text, sizeof text, "pwm0=%d  sqo_min=%d nxl=%4.2f nxh=%4.2f", p0, static_cast<int32_t>(u.ApdValue1),
                  L, H);
    LogText("T ", text);
    for (const Row& row : rows) {
      std::snprintf(text, sizeof text, "pwm:%d z=%4.2f sqo=%4.2f+-%4.2f Q=%4.1f", row.step, row.z, row.sqo, row.spread,
                    static_cast<double>(row.q));
      LogText("T ", text);
    }
  }
  // 7.
  if (TLogFile* log = MeasHostLog())
    log->WriteValue("TuneAPD", static_cast<int32_t>(GetTickCount() - StartTick));
  // 8. The mode offset belongs to the step in use.
  const TLaserRecord* laser = u.Laser(u.ActiveLaser);
  if (((ApdCalibrated() != 0 && laser && laser->NW != 1064) || u.ApdValue1 > 7.0) &&
      (u.ModeOffset < 0 || u.DmPwm != u.PwmStart))
    MeasDeltaM();
  // 9.
  u.TuneZ = z;
  return u.PwmStep;
}

int32_t TMeasDevice::CheckApd(const TParametersMF& p)
{
  TUnitOTDR& u = *Unit;
  // 1.
  if (LastMode != 0)
    return 0;
  // 2.
  const TLaserRecord* laser = u.Laser(u.ActiveLaser);
  if (u.DmPwm >= 0 && u.DmPwm != u.PwmStep && laser && laser->iFb < 1000)
    MeasDeltaM();
  // 3. At most every 20 s.
  const uint32_t now = GetTickCount();
  if (u.ApdTuneRequest == 0 || now - static_cast<uint32_t>(u.ApdTick) < 20000)
    return 0;
  // 4.
  if (!(p.Switches.lowM != 0 && p.Switches.vM != 0))
    u.ApdTick = static_cast<int32_t>(now);
  // 5.
  if (p.Switches.twoK != 0 && p.Switches.Ch2 != 0)
    return 0;
  const int32_t s = AdjustApdBias(p.Switches.lowM);
  if (p.Switches.lowM == 0 && s >= 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %4.2f", s, u.ApdValue2);
    LogText("pwm ", text);
  }
  return s;
}

int32_t TMeasDevice::CalibrateApd(int32_t rounds)
{
  TUnitOTDR& u = *Unit;
  // 1.
  if (ErrorCode != 0 || u.Rt < 0)
    return 1;
  // 2.
  double c = 0.0, t = u.Temperature;
  if (ReadCooler(c) == 0)
    return -1;
  if (ReadTemperatures(t, 0) == 0)
    return -1;
  ApdCalibrated() = 0;
  // 3. Rounds until the bias and the cooler hold still.
  for (int32_t round = 0; round < rounds; ++round) {
    const int32_t s1 = AdjustApdBias(0);
    if (Port) {
      Pause(750);
      if (t > 35.0)
        Pause(750);
    }
    const double before = c;
    if (ReadCooler(c) != 1)
      return -1;
    const int32_t s2 = TuneAPD(16);
    const bool stable = std::abs(s1 - s2) < 2 && std::fabs(before - c) <= 0.01 && !(c > 3.5 && t < 35.0) &&
                        !(s1 >= 0.95 * u.PWMax && c > 3.5);
    if (!stable)
      continue;
    // 5.
    double mean = 0.0;
    MeasureNoiseLevel(mean);
    ApdCalibrated() = 1;
    MeasDeltaM();
    u.ApdTick = 0;
    u.ApdTuneRequest = 1;
    return static_cast<int32_t>(1000 * c + 1);
  }
  // 4.
  u.ApdTick = 0;
  u.ApdTuneRequest = 1;
  return 0;
}
