// Hand-made pairs of a main trace and its reference at lower gain.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "TAcqTrace.h"

namespace gaintest {

// A main segment of n zero samples at positions 0, 1, 2, ...
inline void Shape(TAcqTrace& t, int32_t n, uint32_t zero, uint32_t span)
{
  t.segMain.start = 0;
  t.segMain.step = 1;
  t.segMain.count = n;
  t.segMain.Allocate();
  t.zeroLevel = zero;
  t.span = span;
  t.fullScale = zero + span;
  t.floorLevel = zero;
  t.noiseRms = 2;
  t.accumulations = 1;
}

template <typename F>
void SetSamples(TAcqTrace& t, F value)
{
  for (int32_t i = 0; i < t.segMain.count; ++i)
    t.segMain.samples[i] = value(i);
}

struct Pair {
  TAcqTrace a;  // main: saturates at its span near the start
  TAcqTrace b;  // reference: the same fibre, trueRatio times weaker
  double trueRatio = 1.0;
  // a as it would read without saturation
  double Unsaturated(int32_t i) const
  {
    return a.zeroLevel + trueRatio * (static_cast<double>(b.segMain.samples[i]) - b.zeroLevel);
  }
};

// b decays exponentially with length tau (points) from a level that a
// would read as three times its span; a is b converted with trueRatio and
// clipped at its span. The scales give the nominal ratio.
inline Pair MakePair(double trueRatio, double nominal, double tau = 400.0, int32_t n = 2000)
{
  Pair p;
  p.trueRatio = trueRatio;
  const uint32_t spanA = 1000000;
  Shape(p.a, n, 2000, spanA);
  Shape(p.b, n, 1000, 2000000);
  p.a.noiseRms = 5;
  p.b.noiseRms = 2;
  p.b.floorLevel = p.b.zeroLevel + 100;
  p.a.scale = 1.0;
  p.b.scale = nominal;
  p.a.gain = 8.0;
  p.b.gain = 2.0;
  const double start = 3.0 * spanA / trueRatio;
  for (int32_t i = 0; i < n; ++i) {
    const double lb = start * std::exp(-i / tau);
    p.b.segMain.samples[i] = p.b.zeroLevel + static_cast<uint32_t>(lb);
    const double la = std::min(trueRatio * static_cast<uint32_t>(lb), static_cast<double>(spanA));
    p.a.segMain.samples[i] = p.a.zeroLevel + static_cast<uint32_t>(la);
  }
  return p;
}

}  // namespace gaintest
