// The closer look at the fibre start after the length detection: two short
// probes with the shortest wavelength, one in the receiver's main mode and
// one in its low-M mode, give the start loss, the backscatter ratio and,
// when the two modes can be compared, the unit's mode offset; and the light
// level at the receiver from the zero level of the current pass.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AcqEstimates.h"
#include "AcqNumbers.h"
#include "TMeasDevice.h"
#include "UnitFormulas.h"

using acqnum::Trunc32;
using acqnum::TruncU32;

namespace {

// Sample i of a record's main segment; 0 outside it, so that no walk over
// the samples reads beyond the array.
uint32_t At(const TAcqTrace& r, int64_t i)
{
  const TAcqSegment& m = r.segMain;
  if (!m.samples || i < 0 || i >= m.count)
    return 0;
  return m.samples[static_cast<size_t>(i)];
}

void Put(TAcqTrace& r, int64_t i, uint32_t v)
{
  TAcqSegment& m = r.segMain;
  if (m.samples && i >= 0 && i < m.count)
    m.samples[static_cast<size_t>(i)] = v;
}

bool HasSamples(const TAcqTrace& r) { return r.segMain.samples && r.segMain.count > 0; }

// Restores the active laser on every way out.
class ActiveLaserGuard {
public:
  explicit ActiveLaserGuard(TUnitOTDR& unit) : unit_(unit), saved_(unit.ActiveLaser) {}
  ~ActiveLaserGuard() { unit_.ActiveLaser = saved_; }
  ActiveLaserGuard(const ActiveLaserGuard&) = delete;
  ActiveLaserGuard& operator=(const ActiveLaserGuard&) = delete;

private:
  TUnitOTDR& unit_;
  int16_t saved_;
};

}  // namespace

// What the start-level probe carries from step to step.
struct TMeasDeviceBase::StartProbe {
  TLaserRecord* laser = nullptr;
  TParametersMF L;
  int32_t d = 0;     // direction: 1 a short fibre, -1 a long one
  float W = 100.0f;  // probe pulse, ns
  // What the length detection's record shows.
  double wT = 0.0;  // ns per sample of that record
  float r = 0.0f;   // how much of the start level is left at the window's end
  // Point geometry.
  double dL = 0.0;  // ns per point
  double k = 0.0;   // points per ns
  int32_t z = 0, pw = 0, np = 0, fb = 0;
  int32_t s0 = 0;
  // The two reads: main mode (A) and low-M (B).
  TAcqTrace A, B;
  double level1 = 0.0;
  int32_t nB = 0;
  uint32_t noise = 0;
  uint32_t sp = 0;  // low-M full scale
  uint32_t e1 = 0;  // the backscatter level the calibration predicts
  float front = 0.0f;
  // The reflection at the fibre start and the backscatter behind it.
  int32_t pk = 0, m = 0, j = 0, k0 = 0, i = 0;
  uint32_t mx = 0;
};

namespace {

// Top of the start reflection, the dip behind it, its recovery, where the
// backscatter starts and where the level returns to the recovery's; false
// when no reflection stands out of the noise.
bool FindStartReflection(TMeasDeviceBase::StartProbe& p)
{
  const TAcqTrace& B = p.B;
  const int32_t nB = p.nB, fb = p.fb, np = p.np, pw = p.pw;
  const uint32_t noise = p.noise;
  int32_t i0 = 3 * np + pw + 2;
  if (i0 * p.dL < 45.0)
    i0 = Trunc32(p.k * 45.0 + 1.0);
  const int32_t e = fb + i0 + 1;
  int32_t pk = 0;
  uint32_t mx = 0;
  if (e <= nB && HasSamples(B)) {
    for (int32_t x = fb + np / 2; x < e; ++x)
      if (At(B, x) > mx) {
        mx = At(B, x);
        pk = x;
      }
  }
  if (mx < noise)
    return false;
  // Top of the peak.
  while (pk + 1 < nB && At(B, pk + 1) >= At(B, pk))
    ++pk;
  // The dip behind it.
  int32_t m = std::max(fb + pw + 1, pk);
  while (m + 1 < nB && At(B, m + 1) <= At(B, m))
    ++m;
  // Recovery.
  int32_t j = m + 1;
  while (j < nB - 1 &&
         (At(B, j) <= At(B, j + 1) || At(B, j) < static_cast<uint64_t>(At(B, m)) + (j < m + pw ? noise : 0)))
    ++j;
  if (m + 1 >= nB)
    j = m;
  // Start of the backscatter.
  const uint32_t e15 = TruncU32(1.5 * p.e1);
  const float f = static_cast<float>(p.dL * 0.00125 + 1.0);
  const float fn = static_cast<float>(noise);
  int32_t k0 = nB - 3;
  if (j >= nB - 3) {
    k0 = j;
  } else {
    for (int32_t x = j; x < nB - 3; ++x) {
      const float b0 = static_cast<float>(At(B, x)), b1 = static_cast<float>(At(B, x + 1)),
                  b2 = static_cast<float>(At(B, x + 2));
      if (b2 <= b0 && b0 <= static_cast<float>(e15) && b0 <= f * b1 + fn && (b1 <= f * b2 + fn || b0 <= f * b2 + fn)) {
        k0 = x;
        break;
      }
    }
  }
  // Return to the recovery level.
  int32_t i = k0;
  if (k0 < nB - 1) {
    i = nB - 1;
    for (int32_t x = k0; x < nB - 1; ++x)
      if (At(B, x) >= At(B, j)) {
        i = x;
        break;
      }
  }
  // A straight fall is not yet backscatter.
  if (i - k0 > 4) {
    const int32_t h = (i + k0) / 2;
    const int64_t bend = static_cast<int64_t>(static_cast<int32_t>(At(B, i) - At(B, h - 1) - At(B, h) + At(B, k0)));
    if (std::llabs(bend) < 3 * static_cast<int64_t>(noise) && At(B, k0) > 3 * static_cast<uint64_t>(noise) + At(B, i) &&
        i - k0 > pw)
      k0 = i;
  }
  // The echo of the instrument's internal fibre.
  if (p.s0 < fb && 5 * static_cast<uint64_t>(At(B, fb)) < mx && pk > fb + pw && 3 * fb < nB &&
      2 * static_cast<uint64_t>(At(B, 2 * fb)) < At(B, 3 * fb))
    k0 = 4 * fb + 1 < nB ? 4 * fb - 1 : nB - 3;
  p.pk = pk, p.m = m, p.j = j, p.k0 = k0, p.i = i, p.mx = mx;
  return true;
}

// Backscatter level behind the start reflection, in low-M units.
float BackscatterLevel(const TUnitOTDR& u, const TMeasDeviceBase::StartProbe& p)
{
  const TAcqTrace& A = p.A;
  const TAcqTrace& B = p.B;
  const int32_t nB = p.nB, k0 = p.k0, m = p.m, j = p.j, fb = p.fb;
  const float fn = static_cast<float>(p.noise);
  float bl = 0.0f;
  int32_t q0 = 0;
  if (k0 < nB - 3) {
    bl = (static_cast<float>(At(B, k0)) + static_cast<float>(At(B, k0 + 1))) * 0.5f;
    if (k0 - m > 2) {
      const uint32_t lo = bl <= 2 * fn ? 0 : TruncU32(bl - 2 * fn);
      const uint32_t hi = std::min(TruncU32(bl + 2 * fn), At(B, j));
      double sum = 2.0 * bl;
      q0 = k0 - 1;
      while (lo < At(B, q0) && At(B, q0) < hi && q0 > m) {
        sum += At(B, q0);
        --q0;
      }
      bl = static_cast<float>(TruncU32(sum / (k0 - q0 + 1)));
    }
    // A saturated start: the estimate cannot lie above the prediction.
    if (bl > static_cast<float>(p.e1) && At(B, p.pk) == p.sp && bl > fn) {
      bool below = false;
      for (int32_t x = k0; x < nB && !below; ++x)
        below = At(B, x) < p.noise;
      bl = below ? fn : (static_cast<float>(At(B, p.i)) + static_cast<float>(At(B, k0 + 2))) * 0.5f;
    }
    if (bl < fn)
      bl = fn;
    // The main-mode level in low-M units, where the main read reaches.
    if (HasSamples(A) && q0 < A.segMain.count && At(A, q0) != 0 && q0 > 3 * fb + p.s0 && A.fullScale != 0) {
      const double gain = unitformulas::ModeGain(u, 0, 0, p.W);
      if (gain != 0)
        bl = static_cast<float>((static_cast<double>(At(A, q0)) - A.zeroLevel) / gain * B.fullScale / A.fullScale);
    }
  }
  if (bl > static_cast<float>(p.e1) && At(B, m) < p.noise)
    bl = static_cast<float>(p.e1);
  return bl;
}

// Reflection energy above a baseline that ramps over one pulse.
float ReflectionEnergy(const TMeasDeviceBase::StartProbe& p, float bl)
{
  const TAcqTrace& B = p.B;
  const int32_t pw = p.pw, fb = p.fb;
  const uint32_t sp = p.sp;
  float front = p.front;
  const float s = pw != 0 ? (bl - front) / static_cast<float>(pw) : 0.0f;
  int32_t m = p.m;
  if (At(B, m) < bl && m > pw)
    --m;
  float total = 0.0f;
  for (int32_t x = fb; x <= m; ++x) {
    const uint32_t v = At(B, x);
    total += static_cast<float>(v) - front;
    if (v == sp)
      total += static_cast<float>(sp);
    if (x - fb <= pw)
      front += s;
  }
  if (pw != 0)
    total /= static_cast<float>(pw);
  const float over = sp != 0 ? total / static_cast<float>(sp) : 0.0f;
  if (over > 1.0f)
    total *= over;
  return std::max(total, static_cast<float>(p.noise));
}

}  // namespace

int32_t TMeasDeviceBase::RefineStartLevels(int32_t length, TParametersMF S, TAcqTrace& T, double& backscatterOut,
                                           double& startLossOut)
{
  TUnitOTDR& u = *Unit;
  // The shortest wavelength of the same kind.
  ActiveLaserGuard restore(u);
  unitformulas::ChooseShortestWavelength(u);
  StartProbe p;
  p.laser = u.Laser(u.ActiveLaser);
  if (!p.laser || !PlanStartProbe(length, S, T, p))
    return 0;
  ReadStartMainMode(p);
  ReadStartLowM(S, p);
  CompareReceiverModes(p);
  if (!FindStartReflection(p))
    return 0;
  const float bl = BackscatterLevel(u, p);
  const float total = ReflectionEnergy(p, bl);

  // 34-36. Results.
  if (bl <= 0.0f)
    return 0;
  const float W = p.W;
  const float lossRatio = static_cast<float>(p.e1) / bl;
  StartLossDb = lossRatio > 0.0f ? static_cast<float>(5 * std::log10(lossRatio)) : 0.0f;
  startLossOut = StartLossDb;
  const float base = StartLossDb > 1.5f ? static_cast<float>(p.e1) : bl;
  BackscatterRatio = base > 0.0f ? total / base * W : 0.0f;
  backscatterOut =
      (BackscatterRatio > 0.0f ? 10 * std::log10(BackscatterRatio) : 0.0) + unitformulas::DefaultBackscatter(u);
  // The laser record in use.
  p.laser->MeasuredBackscatter = static_cast<float>(backscatterOut);
  p.laser->MeasuredStartLoss = StartLossDb;
  return 3;
}

// Direction, pulse and settings of the probe from the fibre's length and
// the length detection's record, and the probe's point geometry; false when
// the fibre leaves no room before it.
bool TMeasDeviceBase::PlanStartProbe(int32_t length, const TParametersMF& S, const TAcqTrace& T, StartProbe& p)
{
  TUnitOTDR& u = *Unit;
  TLaserRecord* laser = p.laser;
  const double clock = ClockValue();
  TParametersMF& L = p.L;
  L.Unit = u.ID;

  // Direction and probe pulse.
  int32_t& d = p.d;
  float& W = p.W;
  if (length < 6000) {
    d = 1;
    W = 12.5f;
  } else if (length < DetectedLength || DetectedLength > 200000) {
    d = -1;
    W = 50.0f;
  }

  // The probe settings.
  const int32_t speed = LinkSpeedOverride();
  L.LmaxNs = d == 1 ? 5000.0 : std::min(static_cast<double>(DetectedLength), 400000.0);
  L.L2 = (DetectedLength <= length && speed <= 1000000) ? 3000.0 : 10000.0;
  L.L1 = 0.0;
  L.ExtraWindow = 0.0;
  L.Serial = static_cast<int16_t>(d == 1 ? 4 : d == -1 ? 1 : 2);
  L.Takt = 2;
  L.Sum = 1.0;
  L.flTime = 0;
  L.AVR = 1;
  L.NumLaser = u.ActiveLaser;
  L.Switches.ModeZ = 2;
  // The fields the probe does not choose come from the length detection's settings.
  L.dL = S.dL;
  L.X = S.X;
  RangeStep = L.dL;
  Serial = static_cast<uint16_t>(L.Serial);
  Takt = static_cast<uint16_t>(L.Takt);
  PointsX = L.X;
  SumScale = 1.0;

  // What the length detection's record shows.
  const double dS = S.Serial != 0 ? S.Takt * (2000.0 / clock) / S.Serial : 0.0;
  const int32_t F = dS > 0 ? Trunc32(laser->iFb / dS * 0.2) : 0;
  float q = 0.0f;
  uint32_t c1 = 0, c2 = 0;
  double& wT = p.wT;
  if (HasSamples(T)) {
    const int32_t st = std::max<int32_t>(T.segMain.step, 1);
    const int32_t b = (F + st - 1) / st;
    const double three = static_cast<double>(At(T, b)) + At(T, b + 1) - static_cast<double>(At(T, b + 2));
    q = T.span != 0 ? static_cast<float>(three / T.span) : 0.0f;
    wT = st * dS;
    if (L.L2 <= 2 * wT)
      L.L2 = 2 * wT;
    if (wT > 0) {
      const int32_t i1 = Trunc32(L.L2 / wT - 1.0);
      const int32_t i2 = Trunc32(L.LmaxNs / wT - 1.0);
      if (i1 < T.segMain.count - 1 && i2 < T.segMain.count && i1 > 0 && At(T, i1) <= 1.1 * At(T, i1 + 1) + T.noiseRms) {
        c1 = At(T, i1);
        c2 = At(T, i2);
      }
    }
  }
  // How much of the start level is still there at the window's end.
  if (L.LmaxNs < DetectedLength && c1 != 0 && L.LmaxNs > 50000.0)
    p.r = static_cast<float>(c2) / static_cast<float>(c1);
  // Strong lasers on a short start get the longer pulse.
  if (laser->P1 > 8.0 && q < 1.25f && d == 0)
    W = 2 * W;
  L.PulseNs = W;

  // Point geometry.
  p.dL = (2000.0 / clock) * 2.0 / L.Serial;
  p.k = 1.0 / p.dL;
  const double k = p.k;
  p.z = PointsBeforeZero(0.0, (static_cast<int32_t>(L.Takt) << 16) | L.Serial);
  p.pw = Trunc32(k * W + 0.99);
  p.np = u.BW != 0 ? Trunc32(k / u.BW * 15000.0 + 0.99) : 0;
  p.fb = Trunc32(laser->iFb * k * 0.2 + 0.5);
  if (k * L.LmaxNs < ProbePointLimit - p.z)
    L.LmaxNs = ProbePointLimit * p.dL - p.z;
  // No room before the fibre.
  if (length < 2000.0 && p.fb <= 1)
    return false;
  p.A.noiseStart = p.B.noiseStart = Trunc32(k * L.LmaxNs * 0.95);
  p.s0 = Trunc32(2 * p.np + 1.5 * p.pw);
  return true;
}

// Main-mode read, where the fibre starts late enough for one.
void TMeasDeviceBase::ReadStartMainMode(StartProbe& p)
{
  TUnitOTDR& u = *Unit;
  TParametersMF& L = p.L;
  TAcqTrace& A = p.A;
  if (p.s0 >= p.fb)
    return;
  uint32_t scratchFullScale = 0;
  L.ScaleAVR = 60;
  L.Switches.HWFilters = 0;
  L.Switches.lowM = 0;
  ProbeState = 1;
  u.CheckZ = ProbeZeroRatio(L, A);
  const int32_t nA = std::min(Trunc32(p.k * L.L2 + p.fb), 4 * p.fb);
  A.segMain.start = p.z;
  A.segMain.step = 1;
  A.segMain.count = std::max(nA, 0);
  A.segMain.Allocate();
  if (A.segMain.count > 0)
    LoadSegment(p.z, 1, A.segMain.count, A.segMain.samples.get(), &scratchFullScale, nullptr);
  p.level1 = MeanLevel(A, p.s0, p.fb);
}

// Low-M read, its zero removed and its small rises smoothed, and the
// levels the calibration predicts.
void TMeasDeviceBase::ReadStartLowM(const TParametersMF& S, StartProbe& p)
{
  TUnitOTDR& u = *Unit;
  TParametersMF& L = p.L;
  TAcqTrace& B = p.B;
  const double k = p.k;
  uint32_t scratchFullScale = 0;
  L.Switches.HWFilters = p.d == -1 ? 1 : 0;
  L.Switches.lowM = 1;
  const float perSerial = 200.0f / static_cast<float>(L.Serial);
  L.ScaleAVR = static_cast<uint16_t>(Trunc32(perSerial / L.LmaxNs * 1000000.0));
  // The level the calibration predicts.
  double ref = UnitReferenceLevel(u, p.W);
  if (S.Switches.lowG != 0)
    ref -= u.swG_5dB;
  const double pc = std::pow(10.0, -p.laser->Pcn * 0.2);
  ProbeState = 1;
  u.TuneZ = ProbeZeroRatio(L, B);
  const int32_t nB = std::max(Trunc32(k * L.L2 + p.fb), 0);
  p.nB = nB;
  B.segMain.start = p.z;
  B.segMain.step = 1;
  B.segMain.count = nB;
  B.segMain.Allocate();
  if (nB > 0)
    LoadSegment(p.z, 1, nB, B.segMain.samples.get(), &scratchFullScale, nullptr);

  // The level still present where the zero is taken.
  const uint32_t zB = B.zeroLevel;
  uint32_t corr = 0;
  if (p.r > 0.0f && p.r < 1.0f) {
    const int32_t x = Trunc32((L.L2 - p.wT) * k);
    const uint32_t above = At(B, x) - zB;
    corr = TruncU32(static_cast<float>(above) * p.r / (1.0f - p.r));
  }
  // Zero removed; rises of less than three noise units are smoothed.
  const uint32_t noise = B.noiseRms;
  p.noise = noise;
  for (int32_t i = 0; i < nB; ++i) {
    const uint32_t raw = At(B, i);
    const uint32_t v = raw > zB ? raw - zB + corr : 0;
    Put(B, i, v);
    if (i > 0) {
      const uint32_t before = At(B, i - 1);
      if (static_cast<uint32_t>(v - before) < 3u * noise)
        Put(B, i, static_cast<uint32_t>((static_cast<uint64_t>(v) + before) / 2));
    }
  }
  const uint32_t sp = B.span + corr;
  p.sp = sp;
  B.span = sp;
  B.zeroLevel = 0;
  // Expected levels.
  p.e1 = TruncU32(sp * std::pow(10.0, 0.2 * ref));
  p.front = p.fb == 0 ? 0.0f : static_cast<float>(p.e1 / pc);
}

// 20-22. The two receiver modes compared: the unit's mode offset.
void TMeasDeviceBase::CompareReceiverModes(StartProbe& p)
{
  TUnitOTDR& u = *Unit;
  const TAcqTrace& A = p.A;
  const TAcqTrace& B = p.B;
  if (!(p.level1 > 0 && p.s0 < p.fb))
    return;
  if (p.fb - p.s0 > 10 * p.pw)
    p.s0 = p.fb - 10 * p.pw;
  const double level2 = MeanLevel(B, p.s0, p.fb);
  p.front = static_cast<float>(level2);
  const double fsg = B.fullScale * B.gain;
  const float g = fsg != 0 ? static_cast<float>(level2 / fsg) : 0.0f;
  const double gm = unitformulas::ModeGain(u, 0, 0, 10000.0);
  const float gPrime = gm != 0 ? static_cast<float>((p.laser->dLF + u.LF) / gm * g) : 0.0f;
  u.DmPwm = -1;
  if (B.fullScale != 0 && A.fullScale != 0) {
    const float r2 = static_cast<float>((level2 / B.fullScale) / (p.level1 / A.fullScale));
    if (r2 > gPrime) {
      u.DmPwm = u.PwmStep;
      const float offset = static_cast<float>(-5 * std::log10(r2 - gPrime));
      unitformulas::CalibrateModeOffset(u, p.W, offset);
    }
  }
}

double TMeasDeviceBase::PortLightLevel(int32_t mode)
{
  const TUnitOTDR& u = *Unit;
  const int32_t p = PassIndex >= 0 && PassIndex < 3 ? PassIndex : 0;
  const double n = HwConst ? (*HwConst)[kFullScale] : 0.0;
  // The zero level in converter counts less the receiver's own offset.
  double x = ZeroRatio[p] * n - ((u.Temperature - 25.0) * u.dAdT + u.A25);
  if (x < 0.5)
    x = 0.5;
  const double step = std::pow(10.0, 0.2 * unitformulas::GainStepDb(u));
  if (mode == 3 && p == 2)
    x *= step;
  const double y = n != 0 && u.G23 != 0 ? x / n / u.G23 : 0.0;
  if (mode == 0)
    return y * 65535.0;
  if (mode == 2) {
    const double v = unitformulas::LinearityGain(u, y) * y * step;
    return (v > 0 ? 10 * std::log10(v) : 0.0) - (1 - u.NonlinearityOff) * u.dM * 2.0;
  }
  return y > 0 ? 10 * std::log10(y) : 0.0;
}
