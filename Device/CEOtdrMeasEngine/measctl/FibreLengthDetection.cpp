// Fibre length detection: short probe acquisitions of the module's own,
// binned one probe pulse a bin, where the signal ends, whether that end is
// an echo of a strong reflection, and the levels at the fibre start.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "AcqNumbers.h"
#include "TMeasDevice.h"
#include "UnitFormulas.h"

using acqnum::Trunc32;
using acqnum::TruncU32;

namespace {

// The bins of a probe: reads outside the row give 0, so the judgement of
// short or empty rows stays inside them.
class BinRow {
public:
  BinRow(const uint32_t* bins, int32_t count) : bins_(bins), count_(bins ? std::max(count, 0) : 0) {}
  int64_t operator[](int32_t i) const { return i >= 0 && i < count_ ? bins_[static_cast<size_t>(i)] : 0; }
  int32_t Count() const { return count_; }

private:
  const uint32_t* bins_;
  int32_t count_;
};

BinRow MainBins(const TAcqTrace& t) { return BinRow(t.segMain.samples.get(), t.segMain.count); }

// The first index i (not 0) in [from, to) of a bin above the level.
bool AnyAbove(const BinRow& b, int32_t from, int32_t to, int64_t level)
{
  for (int32_t i = std::max(from, 1); i < to; ++i)
    if (b[i] > level)
      return true;
  return false;
}

// Probe settings of the detection.
constexpr double kCoarseRangeNs = 1580000.0;
constexpr double kCoarsePulseNs = 10000.0;
constexpr int32_t kCoarseBins = 158;  // the coarse range over its pulse

}  // namespace

double TMeasDeviceBase::ProbeAcquire(TParametersMF& s, TAcqTrace& record)
{
  // Points per ns and per bin.
  const double dt = s.Takt / ClockValue() * 2000.0;
  const double k = 1.0 / (dt / s.Serial);
  const int32_t p = Trunc32(s.PulseNs * k + 0.5);
  const int32_t z = PointsBeforeZero(
      0.0, static_cast<int32_t>((static_cast<uint32_t>(s.Takt) << 16) | static_cast<uint16_t>(s.Serial)));
  record.noiseStart = Trunc32(s.LmaxNs * k * 0.95);
  // Programs the acquisition.
  ProbeState = 1;
  ProbeStep(s, record);
  if (ErrorCode != 0)
    return 0.0;
  // One bin a probe pulse.
  TAcqSegment& m = record.segMain;
  m.Free();
  m.count = p > 0 ? SampleCount / p : 0;
  m.start = p > 0 ? z % p : 0;
  m.step = std::max(p, 1);
  m.Allocate();
  record.noiseLength = SampleCount - record.noiseStart;
  // Bounded: every stage either advances or sets ErrorCode.
  for (int32_t guard = 0; ProbeState != 1 && guard < 100000; ++guard)
    if (ProbeStep(s, record) == 0 || ErrorCode != 0)
      return 0.0;
  if (ErrorCode != 0)
    return 0.0;
  // Levels above zero.
  if (m.count != 0 && m.samples) {
    for (int32_t i = 0; i < m.count; ++i) {
      uint32_t& v = m.samples[static_cast<size_t>(i)];
      v = v > record.zeroLevel ? v - record.zeroLevel : 0;
    }
    record.fullScale = record.fullScale > record.zeroLevel ? record.fullScale - record.zeroLevel : 0;
  }
  const double ratio = record.fullScale != 0 ? static_cast<double>(record.zeroLevel) / record.fullScale : 0.0;
  record.zeroLevel = 0;
  return ratio;
}

int32_t TMeasDeviceBase::JudgeFibreEnd(const uint32_t* bins, int32_t count, int32_t n, int32_t w, uint32_t expected)
{
  if (w <= 0)
    return 0;
  const BinRow b(bins, count);
  const int64_t e = expected;
  const int32_t v = 80000 / w;
  int32_t x1 = n > v ? n - 1 : v;
  const int64_t hi = TruncU32(expected * 1.1), lo = TruncU32(expected * 0.9);
  // Back to the last bin that still stands clearly above its neighbour.
  while (x1 > v) {
    if (b[x1] + b[n + 1] > e / 2 + 2 * b[x1 - 1])
      break;
    --x1;
  }
  // The start at the expected level: the end is where the level falls
  // to a twentieth of it.
  const auto inExpected = [&](int32_t i) { return b[i] > lo && b[i] <= hi; };
  if (inExpected(2) || inExpected(3) || inExpected(4)) {
    while (x1 > 4 && b[x1] <= b[2] / 20)
      --x1;
    return Trunc32((x1 + 1) * w * 1.1);
  }
  const int64_t h12 = TruncU32(expected * 1.2);
  const int32_t a = Trunc32(1.1 * x1);
  if (x1 <= 200000 / w)
    return a * w;
  // A strong level near half the end may be what the end echoes.
  const int32_t s = Trunc32(0.55 * x1);
  const bool found =
      AnyAbove(b, Trunc32(0.9 * s), Trunc32(1.1 * s), h12) || AnyAbove(b, Trunc32(0.45 * s), Trunc32(0.55 * s), h12);
  if (x1 <= 300000 / w)
    return (found ? a : s) * w;
  const int32_t t = Trunc32(0.37 * x1);
  if (AnyAbove(b, Trunc32(0.9 * t), Trunc32(1.1 * t), h12) || AnyAbove(b, Trunc32(0.45 * t), Trunc32(0.55 * t), h12) ||
      AnyAbove(b, Trunc32(1.8 * t), Trunc32(2.2 * t), h12))
    return (found ? a : s) * w;
  return t * w;
}

// The probe of a length detection: its settings, laser and time scale.
struct TMeasDeviceBase::LengthProbe {
  TParametersMF p;
  const TLaserRecord* laser = nullptr;
  bool singleMode = false;
  double g = 0.0;   // the receiver's gain at the probe's mode
  double w = 0.0;   // pulse, ns
  double dt = 0.0;  // ns per tick
  int32_t z = 0;    // points before zero
  // Beyond this many bins a peak is not doubled or trebled.
  double limit = 0.0;
};

namespace {

// The pulse of the fine probe for the receiver's margin m (dB), and the
// receiver switches it needs. The low-M pulse stands as it is; the other
// branch is narrowed for short ranges and widened by half.
double FineProbePulse(TParametersMF& p, double m, double lowMStep, bool shortRange)
{
  if (m - lowMStep >= 1.0) {
    p.Switches.lowM = 1;
    return 500.0;
  }
  double w;
  if (m >= 1.0)
    p.Switches.lowG = 1;
  if (m < -3.0)
    w = 1000.0;
  else if (m < 0.0)
    w = 500.0;
  else if (m > 0.75)
    w = 200.0;
  else
    w = 300.0;
  if (shortRange)
    w = m < 0.0 ? 200.0 : 100.0;
  return w * 1.5;
}

// Range, sample tick and averaging of a probe of the laser, and the fixed
// settings of every probe.
void SetProbeRange(TParametersMF& p, const TLaserRecord& laser, bool singleMode, int16_t probe, double w)
{
  if (singleMode) {
    p.LmaxNs = 800000.0;
    p.Takt = 4;
    p.ScaleAVR = 800;
  } else {
    p.Takt = 2;
    if (laser.NW < 1000) {
      p.ScaleAVR = 600;
      p.LmaxNs = 200000.0;
    } else {
      p.ScaleAVR = 300;
      p.LmaxNs = 400000.0;
    }
  }
  p.L1 = 0.0;
  p.Sum = 1.0;
  p.ExtraWindow = 0.0;
  p.Serial = 1;
  p.flTime = 0;
  p.AVR = 1;
  p.NumLaser = probe;
  p.Switches.HWFilters = 1;
  p.Switches.sseMode = 1;
  p.PulseNs = w;
  p.L2 = p.LmaxNs;
}

// The levels at the fibre start a fine probe shows.
struct StartLevels {
  double expected = 0.0;  // the start level, from the calibration or the light before
  float expectedSingle = 0.0f;
  int32_t x = 0;  // the bin the end judgement starts from
  bool backscatterMeasured = false;
  float backscatter = 0.0f;
  bool startLossMeasured = false;
  float startLossDb = 0.0f;
};

StartLevels MeasureStartLevels(const BinRow& b, const TLaserRecord& laser, double expected, bool singleMode, double w,
                               int32_t firstPoint, int32_t z, int32_t pb, int32_t e2, int64_t rms, double span)
{
  StartLevels s;
  s.expected = expected;
  s.expectedSingle = static_cast<float>(expected);
  const double h = singleMode ? 2.5e-05 : 0.0002;
  // The bin of the fibre start.
  const int32_t q = firstPoint / pb;
  const int32_t b0 = firstPoint % pb > 0 && b[q + 1] > b[q] ? q + 1 : q;
  s.x = e2;
  // Light before the fibre start gives the expected level itself.
  const bool room = firstPoint - z >= 2 * pb && b[b0 - 1] > 3 * rms;
  if (room) {
    const int32_t from = b0 - 1 > 12 ? b0 - 11 : 2;
    if (b0 - 2 >= from) {
      double sum = 0.0;
      for (int32_t i = from; i <= b0 - 2; ++i)
        sum += static_cast<double>(b[i]);
      s.expected = sum / (b0 - 1 - from);
    }
    s.x = b0 - 1;
  }
  // The start levels, when the start is not saturated.
  if (b[b0] < 0.8 * span && static_cast<double>(b[b0] - b[b0 + 2] + b[b0 + 1]) < 0.95 * span) {
    if (room)
      s.expectedSingle = static_cast<float>(b[b0 - 1] * std::pow(10.0, -laser.Pcn * 0.2));
    if (b[b0 + 1] >= 3 * rms && b[b0 + 2] >= 3 * rms && b[b0 + 2] > 0) {
      s.backscatterMeasured = true;
      s.backscatter = static_cast<float>(static_cast<double>(b[b0]) / static_cast<double>(b[b0 + 2]) * w);
      const double ratio = static_cast<double>(b[b0 + 1]) / static_cast<double>(b[b0 + 2]);
      if (ratio < h * w + 1.0 && ratio > 1.0) {
        s.startLossMeasured = true;
        s.startLossDb = static_cast<float>(acqnum::OneWayDb(s.expected / static_cast<double>(b[b0 + 1])));
      }
    }
  }
  return s;
}

// The strongest bin in the last two thirds: a reflection whose echo the end
// may be, with how often it occurs and the multiple its echo would lie at.
struct LateReflection {
  int32_t pos = 0, cnt = 0, mult = 1;
};

LateReflection StrongestLateBin(const BinRow& b, int32_t e2, double limit)
{
  LateReflection r;
  if (e2 <= 5)
    return r;
  int64_t largest = 0;
  const int32_t lo = e2 > 50 ? e2 / 3 - 2 : e2;
  bool any = false;
  for (int32_t i = e2; i >= lo; --i) {
    if (!any || b[i] > largest) {
      largest = b[i];
      r.pos = i;
      r.cnt = 1;
      any = true;
    } else if (b[i] == largest) {
      r.pos = i;
      ++r.cnt;
    }
  }
  if (largest > 0) {
    if (r.cnt > 1 && 3.0 * r.pos < limit)
      r.mult = 3;
    else if (r.pos < limit)
      r.mult = 2;
  }
  return r;
}

// The bin the fibre ends at: the signal's end, or an echo of the reflection.
int32_t EndBin(const TAcqTrace& t, const BinRow& b, const LateReflection& r, int32_t e2, int64_t rms, int32_t wb)
{
  int32_t end = -1;
  int32_t cand = r.pos * r.mult;
  if ((cand <= e2 && b[e2 - 3] > b[e2]) || e2 > 2 * cand)
    return e2 + r.cnt;
  if (cand + 5 <= b.Count()) {
    int32_t best = cand - 5;
    for (int32_t i = cand - 5; i < cand + 5; ++i)
      if (b[i] > b[best])
        best = i;
    cand = best;
  }
  // An echo is a bin above the level before the peak, scaled down, that
  // also stands out of the noise: the largest of ten noise bins would
  // otherwise be taken for one, and double the length.
  const int64_t ref = b[r.pos - 5] / 256;
  const auto echo = [&](int32_t i) { return std::llabs(b[i]) > ref && std::llabs(b[i]) > 3 * rms; };
  if (echo(cand)) {
    end = std::max(cand, e2);
  } else if (r.mult == 3) {
    t.segMain.FindMaxIndex(2 * r.pos - 5, 2 * r.pos + 5, cand);
    if (echo(cand) || (r.cnt > 1 && static_cast<double>(wb) * cand < 50000.0))
      end = std::max(cand, e2);
  }
  if (end < 0)
    end = e2 > r.pos && b[e2] > 4 * rms + b[e2 + 1] ? e2 : r.pos;
  return end + r.cnt;
}

}  // namespace

int32_t TMeasDeviceBase::DetectFibreLength(int32_t selector, int32_t flag)
{
  DetectedLength = 0;
  BackscatterRatio = 0.0f;
  StartLossDb = 0.0f;
  if (ErrorCode != 0 || !Unit || Unit->LaserTableSize() == 0 || !(ClockValue() > 0.0))
    return 0;
  TUnitOTDR& u = *Unit;
  // The unit's current laser is the same afterwards as before.
  const int16_t previous = u.ActiveLaser;
  LengthProbe probe;
  if (!PlanLengthProbe(selector, flag, probe)) {
    u.ActiveLaser = previous;
    return 0;
  }
  TAcqTrace t;
  int32_t judged = 0;      // L6
  int32_t firstPoint = 0;  // FP
  bool judgedHere = false;
  double coarse = 0.0;
  // The coarse probe finds long links at once.
  const bool coarseEnded = probe.singleMode && CoarseProbe(probe, t, coarse);
  if (!coarseEnded) {
    judged = FineProbe(probe, t, coarse, firstPoint);
    judgedHere = true;
  }
  u.ActiveLaser = previous;
  const int32_t length = std::min(DetectedLength, judgedHere ? judged : DetectedLength);
  // A closer look at the fibre start.
  if (flag != 0 && ErrorCode == 0 && (BackscatterRatio == 0.0f || StartLossDb == 0.0f || firstPoint > probe.z)) {
    double backscatter = 0.0, startLoss = 0.0;
    RefineStartLevels(length, probe.p, t, backscatter, startLoss);
  }
  StoreMeasuredStart();
  t.Clear();
  return DetectedLength;
}

bool TMeasDeviceBase::PlanLengthProbe(int32_t selector, int32_t flag, LengthProbe& probe)
{
  TUnitOTDR& u = *Unit;
  // Range estimate (km) and the laser asked for.
  float r = 7.5f;
  if (selector == 0) {
    if (MeasParams) {
      u.ActiveLaser = MeasParams->NumLaser;
      if (MeasParams->LmaxNs > 80000.0)
        r = static_cast<float>(MeasParams->LmaxNs * 0.00015);
    }
  } else {
    const int32_t n = selector - 1;
    u.ActiveLaser = static_cast<int16_t>(n >= 0 && n < u.LaserTableSize() ? n : 0);
  }
  if (u.Laser(u.ActiveLaser) == nullptr)
    u.ActiveLaser = 0;
  // The probe laser.
  const int16_t laserIndex = unitformulas::ChooseLaserForRange(u, r);
  u.ActiveLaser = laserIndex;
  probe.laser = u.Laser(laserIndex);
  if (probe.laser == nullptr)
    return false;
  const TLaserRecord& laser = *probe.laser;
  probe.singleMode = laser.FB[0] != 'M';
  // The receiver's margin at the probe's mode.
  probe.g = unitformulas::ModeGain(u, 0, 1, 1000.0);
  const double m = probe.g - laser.P1 - 1.5;
  // The fine probe and its pulse.
  TParametersMF& p = probe.p;
  p.Unit = u.ID;
  if (MeasParams) {
    p.dL = MeasParams->dL;
    p.X = MeasParams->X;
  }
  probe.w = FineProbePulse(p, m, u.swG_5dB, selector == 0 && MeasParams && MeasParams->LmaxNs < 60000.0);
  SetProbeRange(p, laser, probe.singleMode, laserIndex, probe.w);
  RangeStep = p.dL;
  Serial = static_cast<uint16_t>(p.Serial);
  Takt = static_cast<uint16_t>(p.Takt);
  PointsX = p.X;
  SumScale = 1.0;
  PassIndex = 0;
  probe.dt = p.Takt / ClockValue() * 2000.0;
  probe.z = PointsBeforeZero(
                0.0, static_cast<int32_t>((static_cast<uint32_t>(p.Takt) << 16) | static_cast<uint16_t>(p.Serial))) +
            1;
  // Without the within-measurement flag there is no limit (not a division
  // by zero).
  probe.limit = flag != 0 ? (probe.singleMode ? 450000.0 : 150000.0) / flag : std::numeric_limits<double>::infinity();
  return true;
}

bool TMeasDeviceBase::CoarseProbe(LengthProbe& probe, TAcqTrace& t, double& coarse)
{
  TParametersMF q(probe.p);
  q.LmaxNs = kCoarseRangeNs;
  q.L2 = kCoarseRangeNs;
  q.PulseNs = kCoarsePulseNs;
  ProbeAcquire(q, t);
  const int32_t e = FindSignalEnd(t);
  const int32_t n = std::min((e + 1) * 11 / 10, kCoarseBins);
  coarse = n * 10000.0;
  const int32_t bins = t.segMain.count;
  if (ErrorCode != 0 || 3 * n <= bins)
    return false;
  const double f = 4 * n > 3 * bins ? 1.2 : 1.1;
  DetectedLength = Trunc32(f * coarse);
  probe.p.CopyFrom(q);
  return true;
}

int32_t TMeasDeviceBase::FineProbe(LengthProbe& probe, TAcqTrace& t, double coarse, int32_t& firstPoint)
{
  TParametersMF& p = probe.p;
  const TLaserRecord& laser = *probe.laser;
  double& w = probe.w;
  // A short link gets a shorter range and a narrower pulse.
  if (probe.singleMode && coarse < 360000.0) {
    p.ScaleAVR = 600;
    w *= 0.6666666666666666;
    p.LmaxNs = coarse < 180000.0 ? 200000.0 : 400000.0;
    if (coarse < 80000.0) {
      w = w <= 200.0 ? 50.0 : 100.0;
      p.LmaxNs = 100000.0;
    }
  }
  // Bin geometry and the first fibre point.
  p.L2 = p.LmaxNs;
  p.PulseNs = w;
  const double k = 1.0 / probe.dt;
  const int32_t pb = std::max(Trunc32(k * w + 0.5), 1);
  const int32_t wb = Trunc32(pb * probe.dt);
  firstPoint = Trunc32((laser.iFb / 5) * k + probe.z);
  ProbeAcquire(p, t);
  const BinRow b = MainBins(t);
  const int32_t e2 = FindSignalEnd(t);
  const int32_t q34 = 3 * e2 / 4;
  const int64_t rms = t.noiseRms;
  const double span = t.span;
  // The level the unit's calibration predicts at the fibre start.
  const double expected = std::pow(10.0, (probe.g - laser.P1) * 0.2 - 3.0) * w * t.fullScale;
  const StartLevels start =
      MeasureStartLevels(b, laser, expected, probe.singleMode, w, firstPoint, probe.z, pb, e2, rms, span);
  if (start.backscatterMeasured)
    BackscatterRatio = start.backscatter;
  if (start.startLossMeasured)
    StartLossDb = start.startLossDb;
  // The end as the bins show it.
  const int32_t q = firstPoint / pb;
  const int32_t rest = std::max(b.Count() - q, 0);
  const int32_t judged = JudgeFibreEnd(rest > 0 && q >= 0 ? t.segMain.samples.get() + q : nullptr, rest, start.x, wb,
                                       TruncU32(start.expectedSingle));
  // The echo point: three quarters of the way, when it lies in the noise.
  const int64_t m3 = (b[q34 - 1] + b[q34] + b[q34 + 1]) / 3;
  EchoPosition = m3 < 2 * rms && q34 > 10 ? static_cast<double>(q34) * wb : 0.0;
  EchoLevel = span > 0.0 ? static_cast<double>(m3) / span : 0.0;
  const int32_t end = EndBin(t, b, StrongestLateBin(b, e2, probe.limit), e2, rms, wb);
  const int32_t bins = end > probe.limit ? end * 11 / 10 : end * 8 / 7;
  DetectedLength = wb * bins;
  if (DetectedLength > 50000 && DetectedLength < 55000)
    DetectedLength = 55000;
  return judged;
}

void TMeasDeviceBase::StoreMeasuredStart()
{
  TUnitOTDR& u = *Unit;
  if (TLaserRecord* current = u.Laser(u.ActiveLaser)) {
    current->MeasuredBackscatter =
        BackscatterRatio == 0.0f
            ? 0.0f
            : static_cast<float>(unitformulas::DefaultBackscatter(u) +
                                 (BackscatterRatio > 0.0f ? 10.0 * std::log10(BackscatterRatio) : 0.0));
    current->MeasuredStartLoss = StartLossDb;
  }
}
