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

void LevelSums::Add(Sums& s, int32_t from, int32_t to) const
{
  for (int32_t j = from; j < to; ++j) {
    int64_t q = 0;
    StepsOf(levels_[j], q);
    s.y += q;
    s.iy += static_cast<__int128>(j) * q;
    s.yy += static_cast<__int128>(q) * q;
  }
}

LevelSums::Sums LevelSums::Upto(int32_t i) const
{
  const int32_t k = (i - base_) / Stride;
  Sums s = marks_[static_cast<size_t>(k)];
  Add(s, base_ + k * Stride, i);
  return s;
}

bool LevelSums::Holds(int32_t a, int32_t b)
{
  if (levels_ == nullptr || a < 0 || b > count_ || a > b)
    return false;
  // Summed again from an earlier start: exact sums are the same sums.
  if (base_ < 0 || a < base_) {
    base_ = held_ = a;
    last_ = Sums();
    marks_.assign(1, last_);
  }
  return b <= inexact_ && Take(b);
}

bool LevelSums::WindowSteps(int32_t first, int32_t stride, int32_t w, int32_t pulse, size_t count, double* out)
{
  if (count == 0)
    return true;
  const int64_t last = first + static_cast<int64_t>(count - 1) * stride;
  if (w < 3 || w >= 65536 || pulse < 0 || stride < 1 || last + pulse + w > count_ ||
      !Holds(first - w, static_cast<int32_t>(last + pulse + w)))
    return false;
  // The running sums at the windows' four ends, moved on a stride a look.
  const int32_t ends[4] = {first - w, first, first + pulse, first + pulse + w};
  Sums at[4];
  for (int k = 0; k < 4; ++k)
    at[k] = Upto(ends[k]);
  const __int128 n = w, sx = n * (n - 1) / 2, sxx = (n - 1) * n * (2 * n - 1) / 6, twiceD = 2 * (n * sxx - sx * sx);
  const long double scale = static_cast<long double>(twiceD) * StepsPerDb;
  for (size_t k = 0; k < count; ++k) {
    const int32_t j = first + static_cast<int32_t>(k) * stride;
    // Sums of y and of (i - lo) y over each window from lo.
    const int32_t loL = j - w, loR = j + pulse;
    const __int128 y0 = at[1].y - at[0].y, y1 = (at[1].iy - at[0].iy) - loL * y0;
    const __int128 z0 = at[3].y - at[2].y, z1 = (at[3].iy - at[2].iy) - loR * z0;
    // With D = n sxx - sx^2: D c = sxx Sy - sx Sxy, D s = n Sxy - sx Sy.
    const __int128 cL = sxx * y0 - sx * y1, sL = n * y1 - sx * y0;
    const __int128 cR = sxx * z0 - sx * z1, sR = n * z1 - sx * z0;
    // 2 D (cL + w sL - cR + (sL + sR) pulse / 2), exact.
    const __int128 twice = 2 * (cL + w * sL - cR) + pulse * (sL + sR);
    out[k] = static_cast<double>(static_cast<long double>(twice) / scale);
    if (k + 1 < count)
      for (int e = 0; e < 4; ++e)
        Add(at[e], ends[e] + static_cast<int32_t>(k) * stride, ends[e] + static_cast<int32_t>(k + 1) * stride);
  }
  return true;
}

bool LevelSums::Fit(int32_t a, int32_t b, Line& line)
{
  if (b - a < 3 || !Holds(a, b))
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
