#include "DecayTail.h"

#include <algorithm>
#include <cmath>

namespace {

// Outside the array the deficit reads 0.
float At(std::span<const float> e, int32_t i)
{
  return i >= 0 && static_cast<size_t>(i) < e.size() ? e[static_cast<size_t>(i)] : 0.0f;
}

double Sample(const TAcqTrace& r, int32_t i) { return ValueAtPosition(r, PositionOfIndex(r, i)); }

const TAcqSegment& FirstSegment(const TAcqTrace& r) { return r.segFirst.count > 0 ? r.segFirst : r.segMain; }
const TAcqSegment& LastSegment(const TAcqTrace& r) { return r.segLast.count > 0 ? r.segLast : r.segMain; }

// Mean of r's samples over [from, to], minus its zero.
double MeanAboveZero(const TAcqTrace& r, int32_t from, int32_t to)
{
  if (to < from)
    return 0.0;
  double sum = 0.0;
  for (int32_t i = from; i <= to; ++i)
    sum += Sample(r, i);
  return sum / (to - from + 1) - r.zeroLevel;
}

float MeanOf(std::span<const float> e, int32_t from, int32_t count)
{
  float sum = 0.0f;
  for (int32_t i = from; i < from + count; ++i)
    sum += At(e, i);
  return sum / static_cast<float>(count);
}

}  // namespace

float CharacteriseDecayTail(const TAcqTrace& r, int32_t x, int32_t j, int32_t last, std::span<const float> e,
                            const TAcqTrace& noise, int32_t& halfLength, float& amplitude, float& base)
{
  halfLength = 0;
  const int32_t P = r.pulsePoints, V = r.windowPoints;

  // Windows in points.
  const int32_t lag = std::min(P / 2, V);
  const int32_t W = P / 2 > V ? (V + 2) / 2 : (V + 2) / 3;
  int32_t b0 = static_cast<int32_t>(x - 1.5 * P - 2);
  int32_t a1 = P + j + 2;

  if (a1 > last && last <= j + 2)
    return 0.0f;
  const int32_t firstStart = FirstSegment(r).start;
  if (!(x - 2 > firstStart))
    return 0.0f;
  a1 = std::min(a1, last);
  if (a1 >= LastSegment(r).End())
    return 0.0f;
  if (W < 1)
    return 0.0f;
  b0 = std::max(b0, firstStart);

  // The level just before the reflection's end and over one pulse after it.
  const double L1 = MeanAboveZero(r, b0, x - 1);
  const double L2 = MeanAboveZero(r, j, j + P);
  if (L1 <= 1.0 || L1 < 1.2 * L2 || L1 - L2 < 10.0 * noise.noiseRms)
    return 0.0f;

  // The knee: where the fall stops slowing down.
  int32_t k = j;
  while (Sample(r, k) + 2.0 * Sample(r, k + 2) > 3.0 * Sample(r, k + 1) && k + V < last)
    ++k;
  // Where r stops falling over one lag.
  int32_t s = k;
  while (s + lag < a1 && Sample(r, s) > Sample(r, s + lag))
    ++s;
  if (s > k + V)
    return 0.0f;

  // Window means of the deficit behind s; the first and third windows are
  // read one index later.
  auto M = [&](int32_t a) { return MeanOf(e, a, W); };
  auto Mp = [&](int32_t a) { return MeanOf(e, a + 1, W); };
  base = 0.0f;
  float m1 = 0.0f, m2 = 0.0f, m3 = 0.0f, m4 = 0.0f, m7 = 0.0f;
  if (last > s + 3 * W) {
    m1 = Mp(s);
    m3 = std::max(Mp(s + 2 * W), 0.001f);
    base = 2.0f * m3 - m1;
    if (last > s + 4 * W) {
      m2 = M(s + W);
      m4 = std::max(M(s + 3 * W), 0.001f);
      base = (2.0f * m4 - m2 + (2.0f * m3 - m1)) / 2.0f;
      if (last >= s + 7 * W) {
        const float m5 = M(s + 4 * W);
        m7 = M(s + 6 * W);
        base = 2.0f * m7 - m5;
      }
    }
  }
  base = std::min(base, m7);

  // Relative to the floor.
  const float r1 = (m1 + 1.0f) / (base + 1.0f) - 1.0f, r3 = (m3 + 1.0f) / (base + 1.0f) - 1.0f;
  const float r2 = (m2 + 1.0f) / (base + 1.0f) - 1.0f, r4 = (m4 + 1.0f) / (base + 1.0f) - 1.0f;
  if (r1 > 1.3f * r3 && r3 > 0.001f) {
    // Windows 1 and 3 lie 2W apart. A decay faster than one point gives no
    // length.
    const int32_t T1 = static_cast<int32_t>(2.0 * W / std::log2(static_cast<double>(r1) / r3));
    if (T1 > 0) {
      halfLength = T1;
      const double g = std::exp2((s - j + 0.5 * W) / T1);
      amplitude = static_cast<float>(g * r1);
      if (r2 > r4 && r4 > 0.001f) {
        const double T2 = 2.0 * W / std::log2(static_cast<double>(r2) / r4);
        const int32_t T = static_cast<int32_t>((T2 + T1) / 2.0);
        if (T > 0) {
          halfLength = T;
          amplitude = static_cast<float>((g * r2 * std::exp2(static_cast<double>(W) / T) + amplitude) / 2.0);
        }
      }
    }
  }

  // The reflection's strength.
  const float es = At(e, s);
  float G = static_cast<float>(L1 / r.span / L2) * es * static_cast<float>(L1);
  if (V != 0)
    G = G * static_cast<float>(2 * P) / static_cast<float>(V);
  if (halfLength != 0)
    return G;

  // Without a fit: where the deficit first falls to half its value at s.
  auto step = [&](int32_t i) { return V >= 10 ? At(e, i) + At(e, i + 1) - 2.0f * base : At(e, i) - base; };
  const float h = step(s) / 2.0f;
  int32_t u = last;
  for (int32_t i = s + 1; i < last; ++i)
    if (step(i) < h) {
      u = i;
      break;
    }
  if (es > 0.04f && G > 1.0f) {
    halfLength = u < last ? u - s : V;
    if (halfLength > 2 * V || V > 2 * halfLength)
      halfLength = V;
  }
  if (s <= j || halfLength == 0)
    return G;
  const float a0 = V < 10 ? es : step(s) / 2.0f;
  amplitude = static_cast<float>(a0 * std::exp2(static_cast<double>(s - j) / halfLength));
  return G;
}
