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

int32_t TMeasDeviceBase::RefineStartLevels(int32_t length, TParametersMF S, TAcqTrace& T, double& backscatterOut,
                                           double& startLossOut)
{
  TUnitOTDR& u = *Unit;
  // The shortest wavelength of the same kind.
  ActiveLaserGuard restore(u);
  unitformulas::ChooseShortestWavelength(u);
  TLaserRecord* laser = u.Laser(u.ActiveLaser);
  if (!laser)
    return 0;
  const double clock = ClockValue();
  TParametersMF L;
  L.Unit = u.ID;

  // Direction and probe pulse.
  int32_t d = 0;
  float W = 100.0f;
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
  double wT = 0.0;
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
  float r = 0.0f;
  if (L.LmaxNs < DetectedLength && c1 != 0 && L.LmaxNs > 50000.0)
    r = static_cast<float>(c2) / static_cast<float>(c1);
  // Strong lasers on a short start get the longer pulse.
  if (laser->P1 > 8.0 && q < 1.25f && d == 0)
    W = 2 * W;
  L.PulseNs = W;

  // Point geometry.
  const double dL = (2000.0 / clock) * 2.0 / L.Serial;
  const double k = 1.0 / dL;
  const int32_t z = PointsBeforeZero(0.0, (static_cast<int32_t>(L.Takt) << 16) | L.Serial);
  const int32_t pw = Trunc32(k * W + 0.99);
  const int32_t np = u.BW != 0 ? Trunc32(k / u.BW * 15000.0 + 0.99) : 0;
  const int32_t fb = Trunc32(laser->iFb * k * 0.2 + 0.5);
  if (k * L.LmaxNs < ProbePointLimit - z)
    L.LmaxNs = ProbePointLimit * dL - z;
  // No room before the fibre.
  if (length < 2000.0 && fb <= 1)
    return 0;
  TAcqTrace A, B;
  A.noiseStart = B.noiseStart = Trunc32(k * L.LmaxNs * 0.95);
  int32_t s0 = Trunc32(2 * np + 1.5 * pw);
  uint32_t scratchFullScale = 0;

  // Main-mode read.
  double level1 = 0.0;
  if (s0 < fb) {
    L.ScaleAVR = 60;
    L.Switches.HWFilters = 0;
    L.Switches.lowM = 0;
    ProbeState = 1;
    u.CheckZ = ProbeZeroRatio(L, A);
    const int32_t nA = std::min(Trunc32(k * L.L2 + fb), 4 * fb);
    A.segMain.start = z;
    A.segMain.step = 1;
    A.segMain.count = std::max(nA, 0);
    A.segMain.Allocate();
    if (A.segMain.count > 0)
      LoadSegment(z, 1, A.segMain.count, A.segMain.samples.get(), &scratchFullScale, nullptr);
    level1 = MeanLevel(A, s0, fb);
  }

  // Low-M read.
  L.Switches.HWFilters = d == -1 ? 1 : 0;
  L.Switches.lowM = 1;
  const float perSerial = 200.0f / static_cast<float>(L.Serial);
  L.ScaleAVR = static_cast<uint16_t>(Trunc32(perSerial / L.LmaxNs * 1000000.0));
  // The level the calibration predicts.
  double ref = UnitReferenceLevel(u, W);
  if (S.Switches.lowG != 0)
    ref -= u.swG_5dB;
  const double pc = std::pow(10.0, -laser->Pcn * 0.2);
  ProbeState = 1;
  u.TuneZ = ProbeZeroRatio(L, B);
  const int32_t nB = std::max(Trunc32(k * L.L2 + fb), 0);
  B.segMain.start = z;
  B.segMain.step = 1;
  B.segMain.count = nB;
  B.segMain.Allocate();
  if (nB > 0)
    LoadSegment(z, 1, nB, B.segMain.samples.get(), &scratchFullScale, nullptr);

  // The level still present where the zero is taken.
  const uint32_t zB = B.zeroLevel;
  uint32_t corr = 0;
  if (r > 0.0f && r < 1.0f) {
    const int32_t x = Trunc32((L.L2 - wT) * k);
    const uint32_t above = At(B, x) - zB;
    corr = TruncU32(static_cast<float>(above) * r / (1.0f - r));
  }
  // Zero removed; rises of less than three noise units are smoothed.
  const uint32_t noise = B.noiseRms;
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
  B.span = sp;
  B.zeroLevel = 0;
  // Expected levels.
  const uint32_t e1 = TruncU32(sp * std::pow(10.0, 0.2 * ref));
  const uint32_t e15 = TruncU32(1.5 * e1);
  float front = fb == 0 ? 0.0f : static_cast<float>(e1 / pc);

  // 20-22. The two receiver modes compared.
  if (level1 > 0 && s0 < fb) {
    if (fb - s0 > 10 * pw)
      s0 = fb - 10 * pw;
    const double level2 = MeanLevel(B, s0, fb);
    front = static_cast<float>(level2);
    const double fsg = B.fullScale * B.gain;
    const float g = fsg != 0 ? static_cast<float>(level2 / fsg) : 0.0f;
    const double gm = unitformulas::ModeGain(u, 0, 0, 10000.0);
    const float gPrime = gm != 0 ? static_cast<float>((laser->dLF + u.LF) / gm * g) : 0.0f;
    u.DmPwm = -1;
    if (B.fullScale != 0 && A.fullScale != 0) {
      const float r2 = static_cast<float>((level2 / B.fullScale) / (level1 / A.fullScale));
      if (r2 > gPrime) {
        u.DmPwm = u.PwmStep;
        const float offset = static_cast<float>(-5 * std::log10(r2 - gPrime));
        unitformulas::CalibrateModeOffset(u, W, offset);
      }
    }
  }

  // 23-24. The reflection at the fibre start.
  int32_t i0 = 3 * np + pw + 2;
  if (i0 * dL < 45.0)
    i0 = Trunc32(k * 45.0 + 1.0);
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
    return 0;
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
  const float f = static_cast<float>(dL * 0.00125 + 1.0);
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
  if (s0 < fb && 5 * static_cast<uint64_t>(At(B, fb)) < mx && pk > fb + pw && 3 * fb < nB &&
      2 * static_cast<uint64_t>(At(B, 2 * fb)) < At(B, 3 * fb))
    k0 = 4 * fb + 1 < nB ? 4 * fb - 1 : nB - 3;

  // Backscatter level.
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
    if (bl > static_cast<float>(e1) && At(B, pk) == sp && bl > fn) {
      bool below = false;
      for (int32_t x = k0; x < nB && !below; ++x)
        below = At(B, x) < noise;
      bl = below ? fn : (static_cast<float>(At(B, i)) + static_cast<float>(At(B, k0 + 2))) * 0.5f;
    }
    if (bl < fn)
      bl = fn;
    // The main-mode level in low-M units, where the main read reaches.
    if (HasSamples(A) && q0 < A.segMain.count && At(A, q0) != 0 && q0 > 3 * fb + s0 && A.fullScale != 0) {
      const double gain = unitformulas::ModeGain(u, 0, 0, W);
      if (gain != 0)
        bl = static_cast<float>((static_cast<double>(At(A, q0)) - A.zeroLevel) / gain * B.fullScale / A.fullScale);
    }
  }
  if (bl > static_cast<float>(e1) && At(B, m) < noise)
    bl = static_cast<float>(e1);

  // Reflection energy above a baseline that ramps over one pulse.
  const float s = pw != 0 ? (bl - front) / static_cast<float>(pw) : 0.0f;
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
  total = std::max(total, fn);

  // 34-36. Results.
  if (bl <= 0.0f)
    return 0;
  const float lossRatio = static_cast<float>(e1) / bl;
  StartLossDb = lossRatio > 0.0f ? static_cast<float>(5 * std::log10(lossRatio)) : 0.0f;
  startLossOut = StartLossDb;
  const float base = StartLossDb > 1.5f ? static_cast<float>(e1) : bl;
  BackscatterRatio = base > 0.0f ? total / base * W : 0.0f;
  backscatterOut =
      (BackscatterRatio > 0.0f ? 10 * std::log10(BackscatterRatio) : 0.0) + unitformulas::DefaultBackscatter(u);
  // The laser record in use.
  laser->MeasuredBackscatter = static_cast<float>(backscatterOut);
  laser->MeasuredStartLoss = StartLossDb;
  return 3;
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
