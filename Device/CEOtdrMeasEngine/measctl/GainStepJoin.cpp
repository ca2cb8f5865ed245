// Joining the main trace with a reference at lower gain: the reference,
// converted into the main trace's levels, replaces the main trace where it
// saturates, blends in as it nears saturation and, with a reliable ratio,
// pulls the weak part toward the reference where that is still well above
// its own floor. For long pulses the join also rebuilds the stretches behind
// reflections where the main trace reads too low while its receiver recovers.
#include "GainStepJoin.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DecayTail.h"
#include "GainRatio.h"
#include "NonlinearityCorrection.h"

namespace {

constexpr double kMaxSample = 4294967295.0;

// A level, truncated and held to the sample range.
uint32_t ToLevel(double v)
{
  if (!(v > 0.0))
    return 0;
  if (v >= kMaxSample)
    return 4294967295u;
  return static_cast<uint32_t>(v);
}

uint32_t AddLevel(uint32_t zero, uint32_t level) { return ToLevel(static_cast<double>(zero) + level); }

// The level above zero of a sample, 0 at or below it.
uint32_t LevelOf(uint32_t sample, uint32_t zero) { return sample > zero ? sample - zero : 0; }

void ScaleSamples(TAcqSegment& seg, double k)
{
  for (int32_t i = 0; seg.samples && i < seg.count; ++i)
    seg.samples[i] = ToLevel(seg.samples[i] * k);
}

// Status and ratio of step 1: the fixed nominal ratio, or the estimate.
int32_t RatioOf(const TAcqTrace& a, const TAcqTrace& b, int32_t mode, float n, float& ratio)
{
  if (a.ratioFixed != 0) {
    ratio = n;
    return 1;
  }
  return EstimateGainRatio(a, b, mode, ratio);
}

// The ratio and its status, with a's coefficient corrected once when the
// ratio lies outside [low, high] of nominal (modes above 2).
int32_t EstimateWithCorrection(TAcqTrace& a, const TAcqTrace& b, int32_t mode, float n, float high, float low,
                               bool unlessFixed, float& ratio)
{
  // Without a finite nominal ratio there is nothing to convert with.
  if (!std::isfinite(n)) {
    ratio = 0.0f;
    return 0;
  }
  int32_t status = RatioOf(a, b, mode, n, ratio);
  if (mode > 2 && ratio > 0.0f && !(unlessFixed && a.ratioFixed != 0)) {
    const float rho = ratio / n;
    if (rho > high || rho < low) {
      CorrectNonlinearity(a, static_cast<float>((0.95 + 0.05 * rho) * rho * a.linCoeff), 0.0f, -1);
      status = RatioOf(a, b, mode, n, ratio);
    }
  }
  return status;
}

// a's gain taken to the ratio, and every level of a shrunk when b's span in
// a's levels would leave 32 bits. False when nothing can be joined.
bool TakeGains(TAcqTrace& a, const TAcqTrace& b, float n, float& ratio)
{
  if (ratio <= 1e-6f || b.gain < 1e-6)
    return false;
  a.gain = a.gain / (n / ratio);
  a.relGain = a.relGain * static_cast<float>(a.gain / b.gain);

  if (static_cast<float>(b.span) * ratio > 4e9f) {
    const double k = 4e9 / (static_cast<double>(b.span) * ratio);
    for (TAcqSegment* s : {&a.segFirst, &a.segMain, &a.segLast})
      ScaleSamples(*s, k);
    ratio = static_cast<float>(ratio * k);
    a.zeroLevel = ToLevel(a.zeroLevel * k);
    a.noiseRms = ToLevel(a.noiseRms * k);
    a.fullScale = ToLevel(a.fullScale * k);
    a.span = ToLevel(a.span * k);
    a.scale = a.scale / k;
  }
  return true;
}

// b's floor and noise in a's levels, and the level above which b counts as
// well resolved.
struct ReferenceLevels {
  uint32_t floorB, noiseB, noise10, hiB;
};

ReferenceLevels ReferenceLevelsOf(const TAcqTrace& b, float ratio)
{
  ReferenceLevels r;
  r.floorB = ToLevel(static_cast<float>(static_cast<double>(b.floorLevel) - b.zeroLevel) * ratio);
  r.noiseB = ToLevel(static_cast<float>(b.noiseRms) * ratio);
  r.noise10 = ToLevel(10.0 * r.noiseB);
  r.hiB = r.floorB <= 200.0 * r.noiseB ? ToLevel(200.0 * r.noiseB) : ToLevel(1.05f * static_cast<float>(r.floorB));
  if (r.floorB != 0 && r.hiB / r.floorB < 2)
    r.hiB = ToLevel(2.0 * r.floorB);
  return r;
}

bool AnyRawAbove(const TAcqTrace& a, uint32_t level)
{
  const int32_t total = a.TotalCount();
  for (int32_t i = 0; i < total; ++i)
    if (ValueAtPosition(a, PositionOfIndex(a, i)) > level)
      return true;
  return false;
}

// The sample rules of the join over every index of a: replacement above hi,
// a blend in the band from lo to hi (with bandWeight when not negative, else
// the weight that shifts from a to b across the band), and with a reliable
// ratio the pull toward b in a's weak part.
void JoinSamples(TAcqTrace& a, const TAcqTrace& b, float ratio, int32_t status, uint32_t hi, uint32_t lo,
                 const ReferenceLevels& ref, float bandWeight)
{
  const uint32_t za = a.zeroLevel, zb = b.zeroLevel;
  const int32_t total = a.TotalCount();
  for (int32_t i = 0; i < total; ++i) {
    const int32_t p = PositionOfIndex(a, i);
    const uint32_t vb = ValueAtPosition(b, p);
    if (vb == 0)
      continue;
    const uint32_t bs = ToLevel(static_cast<float>(LevelOf(vb, zb)) * ratio);
    uint32_t aa = LevelOf(ValueAtPosition(a, p), za);
    if (aa < a.noiseRms)
      aa = a.noiseRms;
    const float faa = static_cast<float>(aa), fbs = static_cast<float>(bs);
    if (aa > hi || bs > hi) {
      SetSampleAt(a, i, AddLevel(za, bs));
    } else if (aa >= lo) {
      // Nearing saturation a gives way to b.
      float w = bandWeight;
      if (w < 0.0f)
        w = (bs == 0 || hi == lo) ? 1e6f : static_cast<float>(hi - aa) / static_cast<float>(hi - lo) * faa / fbs;
      BlendSample(a, i, aa, bs, w);
    } else if (status != 0) {
      // Where b reads clearly above its floor it weighs by how much.
      float w = -1.0f;
      if (bs > ref.hiB)
        w = fbs / faa;
      else if (bs > ref.floorB && bs > ref.noise10)
        w = (fbs / faa) * static_cast<float>(bs - ref.floorB) / static_cast<float>(ref.hiB - ref.floorB);
      if (w >= 0.0f) {
        if (aa == 0)
          SetSampleAt(a, i, AddLevel(za, bs));
        else
          BlendSample(a, i, bs, aa, w);
      }
    }
  }
}

// A blend whose weight has no bound is b's level.
void BlendBounded(TAcqTrace& a, int32_t index, uint32_t x, uint32_t y, float w)
{
  if (std::isnan(w))
    return;
  BlendSample(a, index, x, y, std::min(w, 1e6f));
}

// a now stands in b's gain, in a's levels.
double FinishJoin(TAcqTrace& a, const TAcqTrace& b, float ratio, int32_t status)
{
  a.gain = b.gain;
  a.span = ToLevel(static_cast<double>(b.span) * ratio);
  a.fullScale = AddLevel(a.zeroLevel, ToLevel((static_cast<double>(b.fullScale) - b.zeroLevel) * ratio));
  a.nonlinFactor = b.nonlinFactor;
  return status > 0 ? ratio : -ratio;
}

}  // namespace

double JoinGainStep(TAcqTrace& a, TAcqTrace& b, int32_t mode)
{
  const float n = static_cast<float>(b.scale / a.scale);
  float ratio = 0.0f;
  // A ratio far from nominal points at a's non-linearity coefficient.
  const int32_t status = EstimateWithCorrection(a, b, mode, n, 1.1f, 0.9f, true, ratio);
  if (!TakeGains(a, b, n, ratio))
    return ratio;

  // a's saturation band.
  const uint32_t hi = ToLevel(0.95f * static_cast<float>(a.span));
  const uint32_t lo = ToLevel(0.75f * static_cast<float>(a.span));
  const ReferenceLevels ref = ReferenceLevelsOf(b, ratio);
  if (AnyRawAbove(a, hi))
    JoinSamples(a, b, ratio, status, hi, lo, ref, -1.0f);
  return FinishJoin(a, b, ratio, status);
}

double JoinGainStepWithTail(TAcqTrace& a, TAcqTrace& b, int32_t mode)
{
  const float n = static_cast<float>(b.scale / a.scale);
  float ratio = 0.0f;
  const int32_t status = EstimateWithCorrection(a, b, mode, n, 1.15f, 0.85f, false, ratio);
  if (status == 0 && std::fabs(ratio - n) < 0.001f)
    return JoinGainStep(a, b, mode);
  if (!TakeGains(a, b, n, ratio))
    return ratio;

  // Saturation with hysteresis (sat2 the lower), and b's levels.
  const uint32_t za = a.zeroLevel, zb = b.zeroLevel;
  const uint32_t sat1 = ToLevel((1.0 - 0.05 * a.nonlinFactor) * a.span);
  const uint32_t sat2 = ToLevel((1.0 - 0.06 * a.nonlinFactor) * a.span);
  const uint32_t lo = ToLevel(0.75f * static_cast<float>(a.span));
  const ReferenceLevels ref = ReferenceLevelsOf(b, ratio);
  const uint32_t noise3 = ToLevel(3.0 * ref.noiseB);
  const float nR = 3.0f * static_cast<float>(b.noiseRms);
  const bool anySat = AnyRawAbove(a, sat1);
  const int32_t total = a.TotalCount();

  auto levelB = [&](int32_t i) { return static_cast<float>(LevelOf(ValueAtPosition(b, PositionOfIndex(a, i)), zb)); };
  auto levelA = [&](int32_t i) { return LevelOf(ValueAtPosition(a, PositionOfIndex(a, i)), za); };

  // Beyond the last point where b is strong only a is meaningful.
  int32_t q = -1;
  for (int32_t i = total - 3; i >= 0; --i)
    if (static_cast<float>(ValueAtPosition(b, PositionOfIndex(a, i))) > static_cast<float>(ref.hiB) / ratio) {
      q = i;
      break;
    }

  if (q < 1) {
    if (anySat && total > 0)
      JoinSamples(a, b, ratio, status, sat1, lo, ref, 1e6f);
    return FinishJoin(a, b, ratio, status);
  }

  // How much a reads too low against b; saturated samples carry the ratio.
  std::vector<float> E(static_cast<size_t>(q));
  bool wasBelow = false;
  for (int32_t i = 0; i < q; ++i) {
    const float bs = levelB(i) * ratio;
    const uint32_t raw = ValueAtPosition(a, PositionOfIndex(a, i));
    if (raw > (wasBelow ? sat1 : sat2)) {
      E[static_cast<size_t>(i)] = ratio;
      wasBelow = false;
      continue;
    }
    wasBelow = true;
    const uint32_t aa = levelA(i);
    E[static_cast<size_t>(i)] =
        (bs < static_cast<float>(noise3) || aa <= a.noiseRms) ? -1.0f : bs / static_cast<float>(aa) - 1.0f;
  }
  auto e = [&](int32_t i) { return i >= 0 && i < q ? E[static_cast<size_t>(i)] : 0.0f; };

  float S = 0.0f, base = 0.0f;
  int32_t j = 0;
  while (j < q) {
    const float bj = levelB(j), bs = bj * ratio, ej = E[static_cast<size_t>(j)];
    if (ej >= ratio) {
      SetSampleAt(a, j, AddLevel(za, ToLevel(bs)));
      ++j;
      continue;
    }
    if (bs <= static_cast<float>(ref.noise10)) {
      ++j;
      continue;
    }
    // A tail: a's deficit is well above b's relative noise and changing,
    // while b itself still changes. Without a noise figure of b there is no
    // scale to judge it by.
    const float t = nR / bj;
    const bool tail = nR > 0.0f && j + 1 < q && ej > t + 0.001f && e(j + 1) > t && std::fabs(ej - e(j + 1)) > t &&
                      std::fabs(bj - levelB(j + 1)) > nR;
    if (!tail) {
      const uint32_t aa = levelA(j);
      if (aa > ref.hiB)
        BlendBounded(a, j, ToLevel(bs), aa, static_cast<float>(aa) / static_cast<float>(ref.hiB));
      ++j;
      continue;
    }

    // The stretch ends before the deficit next reaches its size at j.
    int32_t u = q - 2;
    for (int32_t k = j + 1; k + 1 < q; ++k)
      if (std::fabs(e(k)) >= std::fabs(ej)) {
        u = k - 1;
        break;
      }
    float amp = ej;
    if (u == j && ej > 0.3f && bs > static_cast<float>(ref.hiB)) {
      SetSampleAt(a, j, AddLevel(za, ToLevel(bs)));
      S = 1.0f;
      ++j;
      continue;
    }
    int32_t T = 0;
    float G = CharacteriseDecayTail(b, j, j, u, E, b, T, amp, base);
    if (G > 0.0f)
      S = G;
    else
      G = S;
    if (T == 0 && G < 0.001f)
      S = G = 1.0f;
    const float g = G < 0.1f ? 10.0f * G : 1.0f;
    const float kf = g / nR;

    for (int32_t m = j; m <= u; ++m) {
      const int32_t c = m - j;
      const float em = e(m);
      if (em <= 0.0f && (T == 0 || c > 5 * T))
        continue;
      const float bm = levelB(m), bsm = bm * ratio;
      const uint32_t aa = levelA(m);
      float v = em * bm * kf;
      if (T == 0) {
        if (static_cast<float>(aa) > static_cast<float>(ref.hiB)) {
          const float w = (bsm / static_cast<float>(aa)) * bsm / static_cast<float>(ref.hiB);
          if (w > 0.0f)
            BlendBounded(a, m, ToLevel(bsm), aa, w);
        }
        continue;
      }
      // The sample's age in half-lives.
      const float x = static_cast<float>(c) / static_cast<float>(T);
      if (x > 3.0f)
        v = v * 3.0f / x;
      if (x > 10.0f || bm > (100.0f - 65.0f / (x + 1.0f)) * nR) {
        if (v > 0.0f)
          BlendBounded(a, m, ToLevel(bsm), aa, v);
        continue;
      }
      if (v < 0.0f)
        v = (e(m - 1) > 0.0f || e(m + 1) > 0.0f) ? 0.0f : std::max(v, -0.5f);
      double level = aa;
      if (v > 0.1f || c < 5 * T)
        level = ToLevel(level * (1.0 + v * base / (v + 1.0f)));
      // The modelled deficit at this age.
      level = ToLevel(level * (1.0 + amp / std::exp2(static_cast<double>(x))));
      SetSampleAt(a, m, AddLevel(za, std::min(static_cast<uint32_t>(level), a.span)));
    }
    j = u + 1;
  }
  return FinishJoin(a, b, ratio, status);
}
