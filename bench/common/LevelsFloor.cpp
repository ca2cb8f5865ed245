#include "LevelsFloor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FloorRatio.h"

namespace bench {

namespace {

// One sliding mean of width w over in, into out (the first w - 1 points
// over the points so far).
void SlidingMean(const std::vector<float>& in, int32_t w, std::vector<float>& out)
{
  float sum = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    sum += in[i];
    if (i >= static_cast<size_t>(w))
      sum -= in[i - static_cast<size_t>(w)];
    out[i] = sum / static_cast<float>(std::min<size_t>(i + 1, static_cast<size_t>(w)));
  }
}

}  // namespace

double LevelsStreamingFloorSeconds(const std::vector<float>& levels)
{
  if (levels.empty())
    return 0;
  std::vector<float> a(levels.size()), b(levels.size()), c(levels.size()), d(levels.size());
  return MedianSeconds([&] {
    SlidingMean(levels, 8, a);
    SlidingMean(a, 16, b);
    SlidingMean(b, 32, c);
    d[0] = 0;
    for (size_t i = 1; i < c.size(); ++i)
      d[i] = c[i] - c[i - 1];
    size_t fall = 0;
    for (size_t i = 1; i < d.size(); ++i)
      if (d[i] < d[fall])
        fall = i;
    benchmark::DoNotOptimize(fall);
    benchmark::ClobberMemory();
  });
}

}  // namespace bench
