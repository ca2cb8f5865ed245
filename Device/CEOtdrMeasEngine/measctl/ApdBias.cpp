// The photodiode bias regulation: the receiver noise is kept near kAPD
// times the reference noise by moving the bias step. A coarse regulation,
// a search driven by the unit's match score, the periodic check during
// measurements and the calibration loop on request.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "TMeasDevice.h"
#include "UnitFormulas.h"
#include "utility/TLogFile.h"

namespace {

void LogText(const char* name, const char* text)
{
  // Without a host log the line is dropped, so callers need no check of their own.
  if (TLogFile* log = MeasHostLog())
    log->WriteLine(name, text);
}

// The outer max wins: if hi were below lo the result would be lo, a case std::clamp leaves
// undefined.
int32_t Bounded(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// One regulation of the bias: the unit, the step limits, the step now and
// the last noise reading.
struct TMeasDevice::ApdRegulation {
  TUnitOTDR& u;
  // For PWMax 255 this is 256 / 16 = 16 steps.
  const int32_t c;  // the coarse change, a sixteenth of the range
  const int32_t lo;
  const int32_t hi;
  int32_t s;  // the step now
  // z above 0.9 is treated as a saturated receiver; sqo is the noise that is regulated. Both are
  // overwritten by each reading made through this struct.
  double z = 0.0, sqo = 0.0, spread = 0.0;
  // The target noise and its band.
  double T = 0.0, L = 0.0, H = 0.0;
  // Both limits count as inside. L and H are 0 until SetApdTarget has run, so the answer means
  // nothing before that.
  bool InBand() const { return sqo >= L && sqo <= H; }
};

// A nonzero argument takes the reference noise, zero regulates towards it. The stages share r and
// run in a fixed order, because each starts from the step and noise the previous one left there.
// An optional with a value ends the call with that result, an empty one passes control on. The
// result is the step, -1 without a bias to regulate, or 0 when a reading failed or the receiver
// stayed saturated.
int32_t TMeasDevice::AdjustApdBias(int32_t argument)
{
  TUnitOTDR& u = *Unit;
  ApdRegulation r{u, (u.PWMax + 1) / 16, unitformulas::PwmLowLimit(u), unitformulas::PwmHighLimit(u), u.PwmStart};
  // A fixed step.
  if (u.PWFix >= 0) {
    // The register is written only on a change, but both step fields are set either way.
    if (u.PWFix != u.PwmStart)
      SetGainIndex(u.PWFix);
    u.PwmStep = u.PWFix;
    u.PwmStart = u.PwmStep;
    return u.PwmStep;
  }
  // No bias to regulate.
  if (u.PWMax <= 4)
    return -1;
  if (const std::optional<int32_t> done = StartApdRegulation(r, argument))
    return *done;
  if (const std::optional<int32_t> done = FirstApdReading(r, argument))
    return *done;
  if (argument != 0)
    return TakeReferenceNoise(r);
  SetApdTarget(r);
  if (const std::optional<int32_t> done = CheckRegulatedApd(r))
    return *done;
  if (!CoarseApdRegulation(r))
    return 0;
  return SettleApdStep(r);
}

void TMeasDevice::SetApdStep(ApdRegulation& r, int32_t step)
{
  // Every step handed to the register is also the start of the next regulation.
  SetGainIndex(step);
  // PwmStep is read after the register call, so PwmStart follows what the unit holds, while r.s
  // keeps the step asked for.
  r.u.PwmStart = r.u.PwmStep;
  r.s = step;
}

std::optional<int32_t> TMeasDevice::StartApdRegulation(ApdRegulation& r, int32_t argument)
{
  TUnitOTDR& u = r.u;
  AfterStop = 0;
  u.GainIndex = 0;
  u.NonlinearityOff = static_cast<int16_t>(argument);
  (*HwConst)[5] = 1;
  // A configured reference noise needs no reference measurement.
  if (argument != 0 && u.sqo0 > 0)
    return r.s;
  // Once regulated, the quality search is tried first.
  if (CodeByte() >= 109 && argument == 0 && u.ApdValue2 > 0) {
    // The search result counts only above the low limit. At the limit, or with -1 after a failed
    // search, the ordinary regulation goes on from here.
    r.s = TuneAPD(16);
    if (r.s > r.lo)
      return r.s;
  }
  if (r.s < r.lo && argument == 0)
    SetApdStep(r, r.lo);
  // The first regulation starts from a known step.
  if (u.ApdValue2 <= 0) {
    // Reference mode starts at step 0, regulation at half the range, 127 for PWMax 255. TuneAPD
    // stores its last noise in ApdValue2, so a search that ended on zero noise also comes through
    // here as a first regulation.
    SetApdStep(r, argument != 0 ? 0 : u.PWMax / 2);
    Pause(30);
  }
  SetPath();
  SetOverload(1, 0);
  return std::nullopt;
}

std::optional<int32_t> TMeasDevice::FirstApdReading(ApdRegulation& r, int32_t argument)
{
  TUnitOTDR& u = r.u;
  // The first reference takes 30 + 2 = 32 samples, the other cases 2. Only a first reading goes
  // into the unit's SqoSpread; later ones use r.spread and leave the unit's value alone.
  const int32_t got = u.ApdValue2 <= 0 ? MeasureNoise(r.z, r.sqo, u.SqoSpread, 30 * (argument != 0 ? 1 : 0) + 2)
                                       : MeasureNoise(r.z, r.sqo, r.spread, 2);
  u.CheckZ = r.z;
  if (got < 1)
    return 0;
  // A saturated receiver.
  if (r.z > 0.9) {
    // One retry at the lowest permitted step decides whether the saturation comes from the bias.
    SetApdStep(r, r.lo);
    Pause(30);
    ReadNoiseSample(r.z, r.sqo);
    if (r.z > 0.9) {
      u.ApdValue1 = std::min(u.ApdValue1, r.sqo);
      // Still saturated ends the call with 0. The one exception is a regulation where the register
      // holds another step than the low limit; it goes on from that step.
      if (!(argument == 0 && u.PwmStep != r.lo))
        return 0;
      r.s = u.PwmStep;
    } else {
      r.s = r.lo;
    }
  }
  return std::nullopt;
}

int32_t TMeasDevice::TakeReferenceNoise(ApdRegulation& r)
{
  // Reference mode: the reference noise is taken, not regulated.
  TUnitOTDR& u = r.u;
  // A first reference is taken as read, so a positive one passes the band test below at once.
  if (u.ApdValue2 <= 0)
    u.ApdValue1 = r.sqo;
  if (r.sqo >= 0.975 * u.ApdValue1 && r.sqo <= 1.025 * u.ApdValue1)
    return r.s;
  double z2 = 0.0, sqo2 = 0.0;
  MeasureNoise(z2, sqo2, u.SqoSpread, 16);
  // A reference that moved by more than 2.5 % is averaged with a longer reading, which damps
  // single outliers. With 4.0 stored and 4.4 read, 4.4 lies outside 3.9 to 4.1, and a second 4.4
  // gives 4.2.
  u.ApdValue1 = (u.ApdValue1 + sqo2) / 2;
  return r.s;
}

void TMeasDevice::SetApdTarget(ApdRegulation& r)
{
  TUnitOTDR& u = r.u;
  // On a first regulation, noise below the stored reference shows the reference to be too high, so
  // it is lowered before the target is derived from it.
  if (u.ApdValue2 <= 0 && r.sqo > 0 && r.sqo < u.ApdValue1)
    u.ApdValue1 = u.sqo0 > 0 ? u.sqo0 : r.sqo;
  if (u.sqo0 > 0)
    u.ApdValue1 = u.sqo0;
  // A reference of 4.0 with kAPD 1.5 gives the target 6.0 and the band 5.85 to 6.15.
  r.T = u.ApdValue1 * u.kAPD;
  r.L = 0.975 * r.T;
  r.H = 1.025 * r.T;
}

std::optional<int32_t> TMeasDevice::CheckRegulatedApd(ApdRegulation& r)
{
  // Fine check of a unit regulated before.
  TUnitOTDR& u = r.u;
  // ApdValue2 is positive only after an earlier regulation or search; a new unit goes straight to
  // the coarse regulation.
  if (u.ApdValue2 <= 0)
    return std::nullopt;
  const double L = r.L, H = r.H;
  // At most two single steps are tried, since the third round only judges. An empty result hands
  // over to the coarse regulation.
  for (int32_t round = 0; round < 3; ++round) {
    double sum = 0.0, sample = r.sqo;
    int32_t taken = 0;
    for (;;) {
      // The first sample of a round is the reading already in r.sqo; only further ones are
      // fetched, up to four in all.
      if (taken > 0 && ReadNoiseSample(r.z, sample) < 1)
        break;
      ++taken;
      sum += sample;
      // One sample inside the band is enough to accept the step.
      if (sample > L && sample < H) {
        u.ApdValue2 = sample;
        return r.s;
      }
      // A sample far outside ends the averaging early, as a single step could not correct it.
      if (!(sample > 0.95 * L) || sample >= 1.1 * H || taken >= 4)
        break;
    }
    const double M = taken > 0 ? sum / taken : 0.0;
    int32_t d = 0;
    // Only a small miss is corrected here. With the band 5.85 to 6.15, a mean of 6.3 is below 1.1
    // * 6.15 = 6.765 and gives one step down; a mean of 7 gives no step and leaves the loop.
    if (M > H && M < 1.1 * H)
      d = -1;
    else if (M > 0.95 * L && M < L)
      d = 1;
    if (d == 0 || round == 2)
      break;
    SetApdStep(r, r.s + d);
    ReadNoiseSample(r.z, r.sqo);
  }
  return std::nullopt;
}

bool TMeasDevice::CoarseApdRegulation(ApdRegulation& r)
{
  const double L = r.L, H = r.H;
  const int32_t c = r.c;
  for (int32_t n = 0; n < 150 && !r.InBand(); ++n) {
    int32_t change = 0;
    if (r.sqo < L)
      change = r.sqo >= 0.95 * L ? 1 : r.sqo >= 0.9 * L ? c / 2 : c;
    else if (r.sqo > H)
      change = r.sqo <= 1.2 * H ? -1 : r.sqo <= 2 * H ? -c / 2 : -c;
    SetApdStep(r, Bounded(r.s + change, r.lo, r.hi));
    if (std::abs(change) > 1)
      Pause(2);
    if (ReadNoiseSample(r.z, r.sqo) < 1)
      return false;
    // Reaching a limit ends the loop as a success even if the noise is still out of band;
    // SettleApdStep works on from there.
    if (r.s <= r.lo || r.s >= r.hi)
      break;
  }
  return true;
}

int32_t TMeasDevice::SettleApdStep(ApdRegulation& r)
{
  TUnitOTDR& u = r.u;
  const double T = r.T;
  // These are references into r, so each SetApdStep below also changes s.
  double& z = r.z;
  double& sqo = r.sqo;
  int32_t& s = r.s;
  if (MeasureNoise(z, sqo, u.SqoSpread, 8) < 1)
    return 0;
  auto done = [&u, &sqo, &s]() {
    // The tick starts the 20 s interval of CheckApd. The noise in ApdValue2 marks the unit as
    // regulated, which lets the next call try TuneAPD and the fine check.
    u.ApdTick = static_cast<int32_t>(GetTickCount());
    u.ApdValue2 = sqo;
    return s;
  };
  if (sqo >= 0.99 * T && sqo <= 1.01 * T)
    return done();
  // Step down while the noise is at or above the target.
  double q = 2.0;
  int32_t taken = 0;
  while (s > 0 && sqo >= 0.99 * T && taken < 199) {
    q = sqo / u.ApdValue1;
    SetApdStep(r, s - 1);
    double before = sqo;
    // After a step down, readings repeat until one is lower than the one before, so a reading that
    // has not yet followed the new bias is not judged. Both loops share the limit of 199 readings.
    while (taken < 199) {
      // Near the target one reading is thrown away before the one that counts, and both are
      // charged to the limit.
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
  // s or s + 1, whichever lies nearer the target by ratio.
  const double ratio = sqo / u.ApdValue1;
  // The excess at s + 1 is compared with the shortfall at s. With kAPD 1.5, q = 1.515 and ratio =
  // 1.44, 1.01 is less than 1.042 and s + 1 is tried; with q = 1.56 and ratio = 1.47, 1.04 exceeds
  // 1.020 and s stays.
  if (q / u.kAPD < u.kAPD / ratio) {
    SetApdStep(r, s + 1);
    if (ReadNoiseSample(z, sqo) < 1)
      return 0;
    // The upper step is measured afresh; if it now misses by more than the lower one did, the bias
    // goes back. s has already moved up, so s - 1 is the old step.
    if ((sqo / u.ApdValue1) / u.kAPD > u.kAPD / ratio)
      SetApdStep(r, s - 1);
  } else {
    if (ReadNoiseSample(z, sqo) < 1)
      return 0;
    // The lower step has to win again with a fresh reading, otherwise the upper one is taken.
    if (q / u.kAPD >= u.kAPD / (sqo / u.ApdValue1))
      return done();
    SetApdStep(r, s + 1);
  }
  if (ReadNoiseSample(z, sqo) < 1)
    return 0;
  s = u.PwmStep;
  return done();
}

int32_t TMeasDevice::TuneAPD(int32_t samples)
{
  // The search measures a row per step, scores its noise and moves on by the result. It needs
  // ApdValue1 from an earlier reference, because the target is built from it, and returns the step
  // or -1.
  TUnitOTDR& u = *Unit;
  // The tolerance e sets the band, the score that ends the search and the score below which a step
  // inside the band is still moved.
  double e = u.PWMax > 128 ? 0.01 : 0.02;
  if (u.ModeOffset > 0)
    e = 0.03;
  const int32_t lo = unitformulas::PwmLowLimit(u);
  const int32_t hi = Options[kOptPwdXapd] != 0 ? u.PWMax : unitformulas::PwmHighLimit(u);
  const double T = u.kAPD * u.ApdValue1;
  const double L = (1 - e) * T, H = (1 + e) * T;
  const int32_t p0 = u.PwmStep;
  if (u.PWFix >= 0) {
    if (u.PWFix != u.PwmStart)
      SetGainIndex(u.PWFix);
    return u.PwmStep;
  }
  if (u.PWMax <= 4 || Options[kOptTwoK] != 0)
    return -1;
  SetPath();
  SetOverload(1, 0);
  int32_t best = p0, misses = 0;
  // qPrev is the score of the row before, not the highest so far. So best is the step of the
  // latest row that scored above its predecessor.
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
  for (;;) {
    int32_t got = MeasureNoise(z, sqo, u.SqoSpread, samples);
    if (z > 0.25 && u.PwmStart > 0) {
      // A high z backs off by a tenth of the range at once, 25 steps for PWMax 255, and measures
      // again before the row is judged.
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
    u.ApdValue2 = sqo;
    if (got < 1 || sqo <= 0)
      return -1;
    // 0 is outside the band, 1 inside it, 2 inside it at the best step and 3 finished. The search
    // goes on only below 2.
    int32_t f = 0;
    if (L < sqo && sqo < H)
      f = u.PwmStart == best ? 2 : 1;
    const float Q = unitformulas::ApdMatchScore(u, sqo);
    if (Q > qPrev) {
      best = u.PwmStart;
      misses = 0;
      // A jump over the whole band between two rows means the target lies between them, and more
      // steps would only swing back and forth.
      if ((sqoPrev < L && sqo > H) || (sqo < L && sqoPrev > H))
        f = 3;
    } else if (f == 0) {
      ++misses;
    }
    // With e = 0.01 a score above 0.995 is good enough to stop.
    if (Q + e / 2 > 1)
      f = 3;
    rows.push_back({u.PwmStart, z, sqo, u.SqoSpread, Q});
    int32_t next = u.PwmStart;
    if (sqo > H)
      next -= sqo > 2 * H ? u.PWMax / 31 : 1;
    else if (sqo < L)
      next += 1;
    else if (Q < 1 - e)
      next += sqo > T ? -1 : 1;
    u.PwmStart = Bounded(next, lo, hi);
    // The step moves before the stop tests below, so the loop can end beside the best step; the
    // correction after the loop returns to it.
    if (u.PwmStart != u.PwmStep) {
      program();
      Pause(5);
    }
    // Three rows outside the band without a gain end the search, unless the step is still more
    // than one below the best and may climb back.
    if (Q <= qPrev && misses >= 3 && best - u.PwmStart <= 1)
      break;
    // Ends also when the next step is the starting one, either because nothing moved or because
    // the search came back to it.
    if (!(u.PwmStart != p0 && f < 2 && rows.size() < 60))
      break;
    qPrev = Q;
    sqoPrev = sqo;
  }
  if (u.PwmStart != best || u.PwmStep != best) {
    u.PwmStart = best;
    program();
  }
  // Only a search that used up its rows is written out row by row.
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
  if (TLogFile* log = MeasHostLog())
    log->WriteValue("TuneAPD", static_cast<int32_t>(GetTickCount() - StartTick));
  // The mode offset belongs to the step in use.
  const TLaserRecord* laser = u.Laser(u.ActiveLaser);
  // The offset is measured again only if it is negative or was taken at another step. While
  // CalibrateApd runs its rounds the calibrated flag is 0, so only the noise limit of 7.0 can
  // cause it.
  if (((ApdCalibrated() != 0 && laser && laser->NW != 1064) || u.ApdValue1 > 7.0) &&
      (u.ModeOffset < 0 || u.DmPwm != u.PwmStart))
    MeasDeltaM();
  u.TuneZ = z;
  return u.PwmStep;
}

int32_t TMeasDevice::CheckApd(const TParametersMF& p)
{
  TUnitOTDR& u = *Unit;
  if (LastMode != 0)
    return 0;
  const TLaserRecord* laser = u.Laser(u.ActiveLaser);
  if (u.DmPwm >= 0 && u.DmPwm != u.PwmStep && laser && laser->iFb < 1000)
    MeasDeltaM();
  // At most every 20 s.
  const uint32_t now = GetTickCount();
  // Unsigned subtraction gives the right age across a wrap of the tick count: 0x10 minus
  // 0xFFFFFFF0 is 32 ms.
  if (u.ApdTuneRequest == 0 || now - static_cast<uint32_t>(u.ApdTick) < 20000)
    return 0;
  // The tick is renewed before the exit below, so a skipped check also waits the full interval.
  // With lowM and vM both set it stays old.
  if (!(p.Switches.lowM != 0 && p.Switches.vM != 0))
    u.ApdTick = static_cast<int32_t>(now);
  if (p.Switches.twoK != 0 && p.Switches.Ch2 != 0)
    return 0;
  // A nonzero lowM becomes the argument, so the same call then takes the reference noise instead
  // of regulating.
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
  // The result is -1 when the cooler or the temperature cannot be read, 0 when no round was
  // stable, and otherwise the cooler reading times 1000 plus 1, so 2.5 gives 2501.
  TUnitOTDR& u = *Unit;
  if (ErrorCode != 0 || u.Rt < 0)
    return 1;
  double c = 0.0, t = u.Temperature;
  if (ReadCooler(c) == 0)
    return -1;
  if (ReadTemperatures(t, 0) == 0)
    return -1;
  // Cleared first, so every exit without a stable round leaves the unit uncalibrated.
  ApdCalibrated() = 0;
  // Rounds until the bias and the cooler hold still.
  for (int32_t round = 0; round < rounds; ++round) {
    // Two independent ways to the step are compared, the regulation here and the search below,
    // with a cooler reading in between.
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
    // The steps may differ by one and the cooler by 0.01. A cooler reading above 3.5 is refused
    // below 35 degrees, and also when the step is in the top 5 % of the range, from 243 on for
    // PWMax 255.
    const bool stable = std::abs(s1 - s2) < 2 && std::fabs(before - c) <= 0.01 && !(c > 3.5 && t < 35.0) &&
                        !(s1 >= 0.95 * u.PWMax && c > 3.5);
    if (!stable)
      continue;
    double mean = 0.0;
    MeasureNoiseLevel(mean);
    ApdCalibrated() = 1;
    MeasDeltaM();
    u.ApdTick = 0;
    u.ApdTuneRequest = 1;
    return static_cast<int32_t>(1000 * c + 1);
  }
  // Tick 0 with the request set lets CheckApd regulate at its next call instead of waiting out an
  // interval.
  u.ApdTick = 0;
  u.ApdTuneRequest = 1;
  return 0;
}
