#include "analysis/LevelSums.h"

#include <algorithm>
#include <cmath>

#include "analysis/TraceAccess.h"

namespace {

// A level in steps of 2^-40 dB; 2^7 dB and more is not summed, so that
// neither a square nor the sums of 2^31 points overflow.
constexpr double StepsPerDb = 1099511627776.0;  // 2^40
constexpr double LargestLevel = 128;
// Running sums kept every Stride points: a stretch's sums add at most
// Stride - 1 points to those at each of its ends.
constexpr int32_t Stride = 32;

// The level's steps; false when it is not a whole number of them.
bool StepsOf(float level, int64_t& q)
{
  const double scaled = static_cast<double>(level) * StepsPerDb;
  if (!(std::fabs(level) < LargestLevel))
    return false;
  q = static_cast<int64_t>(scaled);
  return static_cast<double>(q) == scaled;
}

}  // namespace

LevelSums::LevelSums(const TSorData& d)
{
  count_ = GetPointCount(d);
  levels_ = HeldLevels(d, 0, count_);
  inexact_ = count_;
}

bool LevelSums::Take(int32_t end)
{
  for (; held_ < end; ++held_) {
    int64_t q = 0;
    if (held_ >= inexact_ || !StepsOf(levels_[held_], q)) {
      inexact_ = held_;
      return false;
    }
    last_.y += q;
    last_.iy += static_cast<__int128>(held_) * q;
    last_.yy += static_cast<__int128>(q) * q;
    if ((held_ + 1 - base_) % Stride == 0)
      marks_.push_back(last_);
  }
  return true;
}

LevelSums::Sums LevelSums::Upto(int32_t i) const
{
  const int32_t k = (i - base_) / Stride;
  Sums s = marks_[static_cast<size_t>(k)];
  for (int32_t j = base_ + k * Stride; j < i; ++j) {
    int64_t q = 0;
    StepsOf(levels_[j], q);
    s.y += q;
    s.iy += static_cast<__int128>(j) * q;
    s.yy += static_cast<__int128>(q) * q;
  }
  return s;
}

bool LevelSums::Fit(int32_t a, int32_t b, Line& line)
{
  if (levels_ == nullptr || a < 0 || b > count_ || b - a < 3)
    return false;
  if (base_ < 0) {
    base_ = held_ = a;
    marks_.push_back(last_);
  }
  if (a < base_ || b > inexact_ || !Take(b))
    return false;
  const Sums hi = Upto(b), lo = Upto(a);
  const __int128 n = b - a;
  const __int128 sy = hi.y - lo.y;
  // The sums about a whole number of steps near the mean, x counted from
  // a: what stays is small, and exact.
  const __int128 ref = sy / n;
  const __int128 sx = n * (n - 1) / 2;
  const __int128 d0 = sy - n * ref;
  const __int128 d1 = (hi.iy - lo.iy) - a * sy - ref * sx;
  const __int128 d2 = (hi.yy - lo.yy) - ref * (sy + d0);
  // The centred sums: of y^2, x y and x^2.
  const long double ln = static_cast<long double>(n);
  const long double syy = static_cast<long double>(d2) - static_cast<long double>(d0) * d0 / ln;
  const long double sxy = static_cast<long double>(d1) - static_cast<long double>(sx) * d0 / ln;
  const long double sxx = ln * (ln * ln - 1) / 12;
  const long double slope = sxy / sxx;
  const long double mean = static_cast<long double>(ref) + static_cast<long double>(d0) / ln;
  const long double scatter = syy - sxy * slope;
  line.s = static_cast<double>(slope / StepsPerDb);
  line.c = static_cast<double>((mean - slope * (ln - 1) / 2) / StepsPerDb);
  line.rms = static_cast<double>(std::sqrt(std::max(scatter, 0.0L) / ln) / StepsPerDb);
  return true;
}
