// The ModeZ read at full resolution: an even phase loaded as sums, the odd
// phase from the 20-bit sample pairs kept in the two memories (or, for the
// reference passes, loaded as sums), a spike check, the level match of the
// two phases and the correction of the segment join.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TMeasDevice.h"

namespace {

// One ModeZ pair as the two memories hold it: the data word's bytes e0 e1
// and the program word's bytes g0 g1 g2, in stored order.
uint32_t PairSample(const uint8_t* dm, const uint8_t* pm, bool odd)
{
  if (!odd)
    return static_cast<uint32_t>((pm[2] >> 4) * 65536 + dm[0] * 256 + dm[1]);
  return static_cast<uint32_t>((pm[2] & 15) * 65536 + pm[0] * 256 + pm[1]);
}

}  // namespace

int32_t TMeasDevice::LoadModeZInterleaved(int32_t s, int32_t c, uint32_t* o, uint32_t* fullScale, uint32_t* floorLevel)
{
  const int32_t h = s / 2, q = s % 2 != 0 ? 1 : 0;
  const int32_t Z = DelayPointsFromDl0();
  const int32_t e = (c - q + 1) / 2, d = c - e;
  auto put = [&](int32_t index, uint32_t v) {
    if (index >= 0 && index < c)
      o[index] = v;
  };
  auto get = [&](int32_t index) -> uint32_t { return index >= 0 && index < c ? o[index] : 0; };
  // The even phase, each value into both outputs of its pair.
  std::vector<uint32_t> scratch(static_cast<size_t>(std::max(e, d) + 1));
  const int32_t evenResult = TMeasDeviceBase::LoadSegment(s - h, 1, e, scratch.data(), fullScale, floorLevel);
  for (int32_t i = 0; i < e; ++i) {
    put(2 * i, scratch[static_cast<size_t>(i)]);
    put(2 * i + 1, scratch[static_cast<size_t>(i)]);
  }
  int32_t answer = evenResult;
  if (PassIndex != 0) {
    // Reference passes: the odd phase is loaded as sums too.
    ClearOverload();
    int64_t difference = 0;
    if (PassIndex == 1 && ShotCount < 200 && RefTrace) {
      const uint32_t oldZero = RefTrace->zeroLevel, oldNoise = RefTrace->noiseRms;
      UpdateZeroRatio(*RefTrace);
      RefTrace->noiseRms = (oldNoise + RefTrace->noiseRms) / 2;
      difference = static_cast<int64_t>(oldZero) - RefTrace->zeroLevel;
      RefTrace->zeroLevel = oldZero;
    }
    std::fill(scratch.begin(), scratch.end(), 0u);
    answer = TMeasDeviceBase::LoadSegment(h - Z, 1, d, scratch.data(), fullScale, floorLevel);
    for (int32_t i = 0; i < e && i < d; ++i) {
      uint32_t v = scratch[static_cast<size_t>(i)];
      if (difference != 0 && v != 0)
        v = static_cast<uint32_t>(std::max<int64_t>(0, v + difference));
      put(2 * i + 1 - q, v);
    }
    ClearOverload();
  } else if (evenResult != 0) {
    // The main pass reads the sample pairs from the memories.
    const int32_t t = h - Z;
    const int32_t L0 = SegmentWord(0, 4), L1 = SegmentWord(1, 4);
    const int32_t E = L0 + L1 < 16384 ? L0 + L1 : L0;
    const int32_t shift = RawMax >= 0xFFF00
                              ? static_cast<int32_t>(std::ceil(std::log2(static_cast<double>(RawMax) / 1048320.0)))
                              : ShiftBits;
    for (int32_t round = 0; round < 2; ++round) {
      std::vector<uint8_t> pm(static_cast<size_t>(3 * (d + 4)), 0), dm(static_cast<size_t>(2 * (d + 4)), 0);
      int32_t words = 0;
      bool readOk = true;
      int32_t firstPair = t / 2;
      if (t < E) {
        const int32_t ovl = OvlLevels - 1;
        if (ovl >= 0 && ovl < 5)
          SetOverload(SegmentWord(ovl, 2), SegmentWord(ovl, 0));
        const int32_t n = t + d > E ? (E - t + 1) / 2 : ((t % 2) + d + 1) / 2;
        if (n > 0) {
          readOk = TransferBlock(pm.data(), "P", static_cast<uint16_t>(8192 + t / 2), kRead, n) != 0 &&
                   TransferBlock(dm.data(), "D", static_cast<uint16_t>(t / 2), kRead, n) != 0;
          words = n;
        }
      }
      if (readOk && t + d > E) {
        const int32_t ovl = OvlLevels;
        if (ovl >= 0 && ovl < 5)
          SetOverload(SegmentWord(ovl, 2), SegmentWord(ovl, 0));
        const int32_t r = t >= E ? (t - E) / 2 : 0;
        const int32_t n = (t - E + d + 1) / 2 - r;
        if (t >= E)
          firstPair = r + E / 2;
        if (n > 0 && words + n <= d + 4) {
          readOk = TransferBlock(pm.data() + 3 * words, "P", static_cast<uint16_t>(8192 + r), kRead, n) != 0 &&
                   TransferBlock(dm.data() + 2 * words, "D", static_cast<uint16_t>(r), kRead, n) != 0;
          words += n;
        }
      }
      if (!readOk) {
        answer = 0;
        break;
      }
      // The odd outputs from the pairs, repeating at the segment ends.
      const int32_t g0 = SegmentPoints(0, 1), g1 = SegmentPoints(1, 1);
      int32_t skips = 0, repeats0 = 0, repeats1 = 0;
      for (int32_t i = 0; i < d; ++i) {
        const int32_t p = i - skips + t;
        const bool atFirstEnd = p == L0 && repeats0 < g0;
        const bool atSecondEnd = L1 != 0 && p == L0 + L1 && repeats1 < g1;
        if (i >= 1 && (atFirstEnd || atSecondEnd)) {
          (atFirstEnd ? repeats0 : repeats1) += 1;
          ++skips;
          if (DelayPoints0 != 0)
            put(2 * i - q - 2 * Z, get(2 * i - q - 2 * Z - 1));
          else
            put(2 * i + 1 - q, get(2 * i - 1 - q));
          continue;
        }
        const int32_t pair = p / 2 - firstPair;
        if (pair < 0 || pair >= words)
          continue;
        uint32_t v = PairSample(dm.data() + 2 * pair, pm.data() + 3 * pair, p % 2 != 0);
        v = shift >= 0 && shift < 32 ? v << shift : 0;
        put(2 * i + 1 - q, InvertSum(v));
      }
      // Spikes: an odd output far from both neighbours that agree.
      const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
      if ((laser && laser->FPl != 0) || d - 1 < 2) {
        ErrorCode = 0;
        break;
      }
      const int64_t T = (fullScale ? *fullScale : static_cast<uint32_t>(FullScaleLevel)) >> 4;
      int32_t spikes = 0;
      for (int32_t j = 1; j <= d - 2; ++j) {
        const int64_t a = get(2 * j), b = get(2 * j + 1), n = get(2 * j + 2);
        if (std::llabs(b - a) > T && std::llabs(n - b) > T && std::llabs(n - a) < T)
          ++spikes;
      }
      if (spikes < 2 || !Features().zeroLoadSpikeRetry) {
        ErrorCode = 0;
        break;
      }
      ErrorCode = 32;
      ReportDeviceError("ModeZ err", spikes);
    }
  }
  if (PassIndex == 0 && evenResult != 0) {
    // The odd phase matched to the even phase's level at the far end.
    const int32_t from = static_cast<int32_t>(std::floor(0.95 * e));
    double sumEven = 0.0, sumOdd = 0.0;
    int32_t n = 0;
    for (int32_t i = from; i <= e - 2; ++i, ++n) {
      sumEven += get(2 * i);
      sumOdd += get(2 * i + 1);
    }
    if (n > 0) {
      const auto D = static_cast<int64_t>(sumEven / n - sumOdd / n);
      for (int32_t i = 0; i < d; ++i) {
        const int64_t v = get(2 * i + 1);
        put(2 * i + 1, static_cast<uint32_t>(D > 0 ? v + D : (v < -D ? 0 : v + D)));
      }
    }
    if (fullScale)
      *fullScale = static_cast<uint32_t>(FullScaleLevel);
    CorrectSegmentJoin(o, h, c, 2);
  }
  // Each output with a non-zero predecessor becomes the mean of the two.
  for (int32_t k = c - 1; k >= 1; --k)
    if (o[k] != 0 && o[k - 1] != 0)
      o[k] = (o[k] + o[k - 1]) >> 1;
  return answer;
}
