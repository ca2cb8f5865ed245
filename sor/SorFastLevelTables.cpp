// Table-driven powers of the linear ("LINF") levels: the instrument has no
// floating-point hardware, so the conversion splits off whole decades and
// octaves and looks the rest up (the logarithm: SorFastLog.h).
#include <cmath>
#include <cstdint>

#include "sor/TSorBlockZRVParameters.h"

namespace {

// Entry i = 10^(i x 0.0002); a negative first entry: not built yet.
constexpr int PowerTableSize = 1507;
float PowerTable[PowerTableSize] = {-1.0f};

// A fill writes the same values each time, so a second fill from another
// thread is harmless.
void BuildPow10Table()
{
  for (int i = PowerTableSize - 1; i >= 0; --i)
    PowerTable[i] = static_cast<float>(std::pow(10.0, i * 0.0002));
}

// 10^(x / 5) for 0 <= x <= 40.
double Pow10Over5UpTo40(double x)
{
  int32_t n = static_cast<int32_t>(x * 20000);
  float m = 1;
  // A decade per 5 dB.
  if (n >= 100000) {
    const int32_t q = n / 100000;
    n %= 100000;
    for (int32_t i = 0; i < q; ++i)
      m *= 10;
  }
  // An octave per 1.50515 dB (30103 = 20000 x 5 x log10 2).
  if (n >= 30103) {
    const int32_t q = n / 30103;
    n %= 30103;
    for (int32_t i = 0; i < q; ++i)
      m *= 2;
  }
  return PowerTable[n / 20] * m;
}

}  // namespace

double FastPow10Over5(double x)
{
  if (x < 0)
    return std::pow(10.0, x * 0.2);
  // Infinity and NaN (a trace of group index 0 has infinite distances) never
  // reach the table; from 1560 dB on the power is infinite anyway.
  if (std::isnan(x))
    return x;
  if (x >= 1600)
    return HUGE_VAL;
  if (PowerTable[0] < 0)
    BuildPow10Table();
  // Each whole 40 dB is a factor 1e8, applied from the innermost out.
  int32_t steps = 0;
  for (; x > 40; x -= 40)
    ++steps;
  double p = Pow10Over5UpTo40(x);
  for (int32_t i = 0; i < steps; ++i)
    p *= 1e8;
  return p;
}
