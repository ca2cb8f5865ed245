// The maker-block words that only a measurement writes: linearity, level
// factor, noise record growth, bias words, depth of the scale, second
// temperature.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sor/TSorBlockZRVParameters.h"

namespace {

// Integer part of a double as a 16-bit word (two's complement for negatives).
uint16_t Word16(double x) { return static_cast<uint16_t>(static_cast<int64_t>(x)); }

}  // namespace

uint16_t TSorBlockZRVParameters::SetLinearityFactor(double x)
{
  // Bit 15 marks the logarithmic form of large factors.
  if (x < 3.0)
    LF = Word16(x * 10000.0 + 0.5);
  else
    LF = static_cast<uint16_t>(Word16(5000.0 * std::log10(x) + 0.5) + 32768);
  return LF;
}

int32_t TSorBlockZRVParameters::SetFLevel(double x)
{
  FLevel10 = static_cast<int16_t>(static_cast<int64_t>(x * 10.0 + 0.5));
  Flags = static_cast<uint16_t>(Flags & ~0x0070);
  if (x >= 1.5)
    Flags |= 0x0040;
  else if (x >= 0.9)
    Flags |= 0x0020;
  return x >= 0.9 ? 1 : 0;
}

void TSorBlockZRVParameters::AppendAveragingStep(int32_t s, uint32_t r)
{
  const uint16_t n = TNL;
  int16_t level = 0;
  int32_t repetitions = 0;
  GetNoiseLevel(n, level, repetitions);

  // A zero scale cannot express a change on its side: that side stays.
  const int64_t dS = NLSF != 0 ? (static_cast<int64_t>(s) - level) / NLSF : 0;
  const int64_t dN = NASF != 0 ? (static_cast<int64_t>(r) - repetitions) / NASF : 0;

  // Full pairs carry 127 (or -128) each; the last pair the remainders.
  const int64_t u = dS >= 127 ? dS / 127 : dS <= -128 ? -(dS / 128) : 0;
  const int64_t v = static_cast<int16_t>(dN / 127);
  const int64_t k = std::max(u, v);
  // TNL is a 16-bit count: a record that cannot hold the steps stays as it is.
  if (static_cast<int64_t>(n) + k + 1 > std::numeric_limits<uint16_t>::max())
    return;

  std::vector<NoiseStep> steps(NoiseSteps.begin(), NoiseSteps.begin() + std::min<size_t>(n, NoiseSteps.size()));
  steps.resize(n);
  for (int64_t i = 0; i < k; ++i) {
    NoiseStep step;
    step.NAVR = static_cast<int8_t>(i < v ? 127 : 0);
    step.SNR = static_cast<int8_t>(i < u ? (dS > 0 ? 127 : -128) : 0);
    steps.push_back(step);
  }
  NoiseStep last;
  last.NAVR = static_cast<int8_t>(dN - 127 * (dN / 127));
  last.SNR = static_cast<int8_t>(dS > 0 ? dS - 127 * (dS / 127) : dS - 128 * (dS / 128));
  steps.push_back(last);
  NoiseSteps.swap(steps);
  TNL = static_cast<uint16_t>(NoiseSteps.size());
}

uint16_t TSorBlockZRVParameters::SetApdWords(double a, double b)
{
  ApdWord1() = Word16(a * 100.0 + 0.5);
  ApdWord2() = Word16(b * 100.0 + 0.5);
  return ApdWord2();
}

uint16_t TSorBlockZRVParameters::SetMaxFromLinear(double x)
{
  // 1000 x the relative level of the linear value.
  MAX = Word16(LinearToRelativeLevel(x) * 1000.0);
  return MAX;
}

int16_t TSorBlockZRVParameters::SetTemperature2(double t)
{
  TEMP2 = t > -90.0 ? static_cast<int16_t>(Word16((t + 273.15) * 100.0 + 0.5)) : 0;
  return TEMP2;
}
