// Loading the segments of an acquired trace: port-sized blocks (or the
// overload-coded load of reference passes), the inversion of the sums into
// levels, the zero ratio of a record and the correction of the level step
// at the join of two hardware segments.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "AcqNumbers.h"
#include "TMeasDevice.h"

namespace {

// A plain cast would cut toward zero and bias the join step: here 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double x) { return static_cast<int64_t>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

}  // namespace

// The results of the two end segments are dropped, but an ErrorCode they leave makes the main load
// return 0 if it has samples to fill. Only the main segment passes a floorLevel, which also means
// that only it can take the overload-coded load.
int32_t TMeasDeviceBase::LoadTrace(TAcqTrace& record)
{
  LoadSegment(record.segFirst.start, record.segFirst.step, record.segFirst.count, record.segFirst.samples.get(),
              &record.fullScale, nullptr);
  LoadSegment(record.segLast.start, record.segLast.step, record.segLast.count, record.segLast.samples.get(),
              &record.fullScale, nullptr);
  return LoadSegment(record.segMain.start, record.segMain.step, record.segMain.count, record.segMain.samples.get(),
                     &record.fullScale, &record.floorLevel);
}

// Reads c sums from position s, every step positions, into o and inverts them in place. Nothing to
// load counts as success and leaves fullScale and floorLevel unwritten; 0 means a failed load,
// after which o may be partly filled.
int32_t TMeasDeviceBase::LoadSegment(int32_t s, int32_t step, int32_t c, uint32_t* o, uint32_t* fullScale,
                                     uint32_t* floorLevel)
{
  if (c <= 0 || !o)
    return 1;
  if (ErrorCode != 0 || !Port)
    return 0;
  if (step < 1)
    step = 1;
  // Outputs before the acquisition's first position.
  int32_t k = 0;
  if (s < 0) {
    // For s = -6, step 2 and c = 100, k is 3: 97 points are read from position 0 into o[3] onward.
    k = std::min(-s / step, c);
    s = 0;
  }
  const int32_t todo = c - k;
  // Points a block.
  const int32_t maxBlock = LinkMaxBlock();
  // -1 puts everything into one block and 0 chooses by link speed. Otherwise the limit is shared
  // out at three units a point after two fixed ones, so 62 gives 20 points.
  int32_t B = maxBlock == -1 ? todo : maxBlock == 0 ? (LinkSpeed() > 200000 ? 512 : 64) : (maxBlock - 2) / 3;
  // A tiny limit would give 0, and the block loop below would never advance.
  if (B < 1)
    B = 1;
  // Overload pass: the floor below which the reference is not needed.
  uint32_t F = 0;
  bool overloadLoaded = false;
  if (PassIndex != 0) {
    const int32_t b = acqnum::BitWidth(RawMax);
    OverloadFactor = GainRatio * 1.4;
    if (Unit->NonlinearityOff != 0 && PassIndex == 1)
      OverloadFactor = GainRatio * 10;
    const int32_t hwFilter = Options[kOptHwFilter];
    // The left side grows with the square root of ShotCount, so the factor is halved only while
    // few shots are summed.
    if (((*HwConst)[kFullScale] / 24) * (hwFilter + 1) * std::sqrt(static_cast<double>(ShotCount)) < OverloadFactor)
      OverloadFactor /= 2;
    const double z = PassIndex > 0 && PassIndex < 3 ? ZeroRatio[PassIndex] : 0.0;
    // F lies 1/OverloadFactor of the way from the zero level to RawOffset: a zero ratio of 0.1 and
    // a factor of 10 give 0.19 x RawOffset.
    F = OverloadFactor != 0 ? acqnum::TruncU32(((1 - z) / OverloadFactor + z) * RawOffset) : 0;
    if (TsMode != 2 && floorLevel) {
      const int32_t shift = b - 16;
      auto shifted = [shift](uint32_t v) -> uint32_t {
        // Shifting a 32-bit value by a negative count or by 32 and more is undefined.
        if (shift < 0 || shift > 31)
          return 0;
        return v >> shift;
      };
      // The difference is kept modulo 65536: 1900h - 8000h becomes 9900h.
      const auto threshold = static_cast<uint16_t>((shifted(F) - shifted(static_cast<uint32_t>(RawOffset))) & 0xFFFF);
      // The answer counts loaded windows (none may be needed); a failure
      // is the error it leaves.
      LoadOver(s, step, todo, 16 - b, o + k, threshold, static_cast<uint32_t>(RawMax));
      if (ErrorCode != 0)
        return 0;
      overloadLoaded = true;
    }
  }
  // Plain blocks.
  if (!overloadLoaded) {
    // With B = 64 and 150 points the blocks hold 64, 64 and 22.
    for (int32_t i = 0; i * B < todo; ++i) {
      const int32_t count = std::min(B, todo - i * B);
      if (LoadBlock(s + i * B * step, step, count, SumShift, o + k + i * B, WideSums) == 0 || ErrorCode != 0)
        return 0;
    }
  }
  // LoadBlock is given the same SumShift, so F is reduced with it; -2 divides F by four.
  if (PassIndex != 0 && SumShift < 0)
    F >>= std::min(-SumShift, 31);
  // The outputs before position 0 repeat the first ones loaded, or become 0 if none were. They are
  // still raw sums here, so the next loop inverts each output exactly once.
  for (int32_t j = 0; j < k; ++j)
    o[j] = k + j < c ? o[k + j] : 0;
  for (int32_t j = 0; j < c; ++j)
    o[j] = InvertSum(o[j]);
  if (fullScale)
    *fullScale = static_cast<uint32_t>(FullScaleLevel);
  if (floorLevel)
    *floorLevel = PassIndex != 0 && OutShift < 32 ? F << OutShift : 0;
  return 1;
}

int32_t TMeasDeviceBase::UpdateZeroRatio(TAcqTrace& record)
{
  MeasureZero(record.noiseStart, 1, record.noiseLength, record.zeroLevel, record.noiseRms, record.fullScale);
  // LoadSegment uses the ratios of passes 1 and 2 for the overload floor. A full scale of 0 keeps
  // the previous ratio.
  if (record.fullScale != 0 && PassIndex >= 0 && PassIndex < 3)
    ZeroRatio[PassIndex] = static_cast<double>(record.zeroLevel) / record.fullScale;
  return 1;
}

// --- Derived form ----------------------------------------------------------

int32_t TMeasDevice::LoadSegment(int32_t s, int32_t n, int32_t c, uint32_t* o, uint32_t* fullScale,
                                 uint32_t* floorLevel)
{
  if (Options[kOptModeZ] == 0) {
    const int32_t result = TMeasDeviceBase::LoadSegment(s, n, c, o, fullScale, floorLevel);
    // The join is corrected only at full resolution, in pass 0 and after a successful load.
    if (n <= 1 && PassIndex == 0 && result != 0 && c > 0 && o)
      CorrectSegmentJoin(o, s, c, 1);
    return result;
  }
  if (c <= 0 || !o)
    return 1;
  // ModeZ reads half-rate phases: an even step reads every other position.
  if (n >= 2) {
    if (n % 2 == 0)
      return TMeasDeviceBase::LoadSegment(s / 2, n / 2, c, o, fullScale, floorLevel);
    // An odd step alternates between the half-rate phases, so even and odd outputs are read apart
    // and woven together. For s = 10 and n = 3, positions 10 and 16 are read at 5 and 8, positions
    // 13 and 19 at 6 and 9.
    std::vector<uint32_t> even(static_cast<size_t>(c - c / 2)), odd(static_cast<size_t>(c / 2 + 1));
    TMeasDeviceBase::LoadSegment(s / 2, n, c - c / 2, even.data(), fullScale, floorLevel);
    const int32_t result = TMeasDeviceBase::LoadSegment(n / 2 + s / 2, n, c / 2, odd.data(), fullScale, floorLevel);
    for (int32_t i = 0; i < c; ++i)
      o[i] = i % 2 == 0 ? even[static_cast<size_t>(i / 2)] : odd[static_cast<size_t>(i / 2)];
    return result;
  }
  return LoadModeZInterleaved(s, c, o, fullScale, floorLevel);
}

// Smooths the samples after a join at P. A negative P returns 0; a P past the end returns 1 with
// nothing changed.
int32_t TMeasDevice::ClampAndAverage(uint32_t* samples, int32_t P, int32_t total, int32_t m)
{
  if (P < 0)
    return 0;
  if (P >= total)
    return 1;
  // Starting both limits from samples[P] keeps lo <= hi even if the loop finds no samples, as
  // std::clamp requires.
  uint32_t hi = samples[P], lo = samples[P];
  for (int32_t i = P + 6 * m; i < P + 10 * m && i < total; ++i) {
    hi = std::max(hi, samples[i]);
    lo = std::min(lo, samples[i]);
  }
  for (int32_t i = P + 2 * m; i < P + 6 * m && i < total; ++i)
    samples[i] = std::clamp(samples[i], lo, hi);
  const int32_t width = 4 * m;
  // The mean goes into the last sample of its window, so later windows include means already
  // written. With m = 1, P..P+3 is averaged into P+3, which then counts in P+1..P+4.
  for (int32_t k = P; k < P + 20 * m && k < total - width; ++k) {
    uint64_t sum = 0;
    for (int32_t i = k; i < k + width; ++i)
      sum += samples[i];
    samples[k + width - 1] = static_cast<uint32_t>(sum / static_cast<uint64_t>(width));
  }
  return 1;
}

// Smooths both possible joins, then estimates the level step at one of them and shifts the samples
// before it to match.
void TMeasDevice::CorrectSegmentJoin(uint32_t* samples, int32_t s, int32_t count, int32_t m)
{
  const int32_t g0 = SegmentPoints(0, 1), g1 = SegmentPoints(1, 1);
  const int32_t L0 = SegmentWord(0, 4), L1 = SegmentWord(1, 4);
  const int32_t J0 = (L0 - s + g0) * m;
  // The pulse length in samples: Serial 2, PulseTicks 40 and Takt 4 give 20.
  const int32_t w = Takt != 0 ? Serial * PulseTicks / Takt : 0;
  if (count > m * (L0 - s + g0 + 10))
    ClampAndAverage(samples, J0, count, m);
  int32_t J = J0;
  const int32_t J1 = (L1 + L0 - s + g1 + (J0 >= 0 ? g0 : 0)) * m;
  if (count > J1 + 10 * m && ClampAndAverage(samples, J1, count, m) == 1 && L0 <= 8192)
    J = J1;
  if (SegmentCount() <= 1)
    return;
  // The noise of the trace end.
  const int32_t from = static_cast<int32_t>(std::floor(0.98 * count));
  double mean = 0.0, sq = 0.0;
  int32_t n = 0;
  for (int32_t i = from; i < count - 2; ++i, ++n)
    mean += samples[i];
  if (n > 0)
    mean /= n;
  for (int32_t i = from; i < count - 2; ++i)
    sq += (samples[i] - mean) * (samples[i] - mean);
  const double sigma = n > 0 ? std::sqrt(sq / n) : 0.0;
  const auto t = static_cast<int64_t>(10 * sigma);
  const int32_t W = 512 * m, H = W / 2;
  // Two windows before the join and two after it. For J = 8196 and m = 1 they start at 7420, 7676,
  // 8196 and 8452, so only the middle pair straddles the join.
  const int32_t a[4] = {J - 8 * m - H - W, J - 8 * m - W, J, J + H};
  if (a[0] < s || J + H + W >= count || a[0] < 0)
    return;
  // The look-ahead of w + 5 can pass the end, so the index is capped; the signed result lets
  // differences go negative.
  auto at = [&](int64_t i) -> int64_t { return samples[std::min<int64_t>(i, count - 1)]; };
  // Sums of the differences between neighbouring windows.
  int64_t A[3] = {0, 0, 0};
  for (int32_t u = 0; u < W; ++u) {
    for (int32_t j = 0; j < 3; ++j) {
      const int64_t d = at(a[j] + u) - at(a[j + 1] + u);
      // A join step persists, while a feature about one pulse long has dropped below t again w + 5
      // samples on.
      if (d > t && at(a[j] + u + 1) - at(a[j + 1] + u + 1) > t && at(a[j] + u + w + 5) - at(a[j + 1] + u + w + 5) < t)
        return;  // a real edge of the trace, not a join step
      A[j] += d;
      if (std::llabs(A[j]) > (int64_t{1} << 30))
        return;
    }
  }
  // The outer pairs measure the slope, which is removed twice from the middle pair as its windows
  // lie about twice as far apart. Sums of 1536, 13312 and 1536 give mu = -1536, r0 = r2 = 0 and s1
  // = 20.
  const int64_t mu = -(A[0] + A[2]) / 2;
  const int64_t r0 = RoundHalfAway(static_cast<double>(A[0] + mu) / W);
  const int64_t s1 = RoundHalfAway(static_cast<double>(A[1] + 2 * mu) / W);
  const int64_t r2 = RoundHalfAway(static_cast<double>(A[2] + mu) / W);
  // The step is applied only if the outer pairs agree within the noise and it clearly exceeds
  // their disagreement; a step of 0 also ends here.
  if (std::llabs(r2) + std::llabs(r0) > 3 * sigma || std::llabs(s1) <= 3 * std::llabs(r0 - r2))
    return;
  // A positive s1 means the earlier side is higher, so it is lowered; clamping prevents
  // wrap-around.
  for (int32_t i = std::max(s, 0); i < J && i < count; ++i)
    samples[i] = static_cast<uint32_t>(std::clamp<int64_t>(samples[i] - s1, 0, std::numeric_limits<uint32_t>::max()));
}
