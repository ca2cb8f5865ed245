#include "analysis/LevelSums.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/TraceAccess.h"

namespace {

// A level in steps of 2^-40 dB; 2^7 dB and more is not summed, so that
// neither a square nor the sums of 2^31 points overflow.
constexpr double StepsPerDb = 1099511627776.0;  // 2^40
constexpr double LargestLevel = 128;
// Running sums kept every Stride points (under half a byte a point): a
// stretch's sums add at most Stride - 1 points to those at each of its
// ends, a run of looks only at its start.
constexpr int32_t Stride = 128;
// A run of points this short sums in 64 bits: n steps of under 2^47 weighted
// by distances under n stay under 2^63 for n under 362.
constexpr int32_t ShortRun = 256;

// The level's steps; false when it is not a whole number of them.
bool StepsOf(float level, int64_t& q)
{
  const double scaled = static_cast<double>(level) * StepsPerDb;
  if (!(std::fabs(level) < LargestLevel))
    return false;
  q = static_cast<int64_t>(scaled);
  return static_cast<double>(q) == scaled;
}

// Whole numbers of up to 128 bits, most of which fit 64: those take one
// multiply and one load into a long double, both exact either way.
bool Fits64(__int128 v) { return v == static_cast<int64_t>(v); }

__int128 Product(__int128 a, __int128 b)
{
  if (Fits64(a) && Fits64(b))
    return static_cast<__int128>(static_cast<int64_t>(a)) * static_cast<int64_t>(b);
  return a * b;
}

long double Widened(__int128 v)
{
  return Fits64(v) ? static_cast<long double>(static_cast<int64_t>(v)) : static_cast<long double>(v);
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
  // In locals: the members would be stored and read back at every point.
  Sums s = last_;
  int32_t i = held_;
  const int32_t exactEnd = std::min(end, inexact_);
  for (; i < exactEnd; ++i) {
    int64_t q = 0;
    if (!StepsOf(levels_[i], q))
      break;
    s.y += q;
    s.iy += static_cast<__int128>(i) * q;
    s.yy += static_cast<__int128>(q) * q;
    if ((i + 1 - base_) % Stride == 0)
      marks_.push_back(s);
  }
  held_ = i;
  last_ = s;
  if (i < end) {
    inexact_ = i;
    return false;
  }
  return true;
}

void LevelSums::AddLinear(const Sums& s, int32_t from, int32_t to, Sums& out) const
{
  // Points already taken are exact: no check. Summed in locals and stored
  // once: a sum stored in halves and read back whole stalls the load.
  __int128 y = s.y, iy = s.iy;
  if (to - from <= ShortRun) {
    // In 64 bits, the points weighted by their distance from the first,
    // then joined to the sums at once: whole numbers either way.
    int64_t y64 = 0, iy64 = 0;
    for (int32_t j = from; j < to; ++j) {
      const auto q = static_cast<int64_t>(static_cast<double>(levels_[j]) * StepsPerDb);
      y64 += q;
      iy64 += static_cast<int64_t>(j - from) * q;
    }
    y += y64;
    iy += static_cast<__int128>(from) * y64 + iy64;
  } else {
    for (int32_t j = from; j < to; ++j) {
      const auto q = static_cast<int64_t>(static_cast<double>(levels_[j]) * StepsPerDb);
      y += q;
      iy += static_cast<__int128>(j) * q;
    }
  }
  out.y = y;
  out.iy = iy;
  out.yy = s.yy;
}

void LevelSums::Add(Sums& s, int32_t from, int32_t to, int sign) const
{
  // Points already taken are exact: no check. Summed in locals and stored
  // once, as in AddLinear.
  __int128 y = 0, iy = 0, yy = 0;
  for (int32_t j = from; j < to; ++j) {
    const auto q = static_cast<int64_t>(static_cast<double>(levels_[j]) * StepsPerDb);
    y += q;
    iy += static_cast<__int128>(j) * q;
    yy += static_cast<__int128>(q) * q;
  }
  if (sign < 0) {
    s.y -= y;
    s.iy -= iy;
    s.yy -= yy;
  } else {
    s.y += y;
    s.iy += iy;
    s.yy += yy;
  }
}

LevelSums::Sums LevelSums::Upto(int32_t i) const
{
  const int32_t k = (i - base_) / Stride;
  const int32_t mark = base_ + k * Stride;
  // From the nearer of the running sums on either side: exact either way.
  if (i - mark > Stride / 2 && static_cast<size_t>(k) + 1 < marks_.size()) {
    Sums s = marks_[static_cast<size_t>(k) + 1];
    Add(s, i, mark + Stride, -1);
    return s;
  }
  Sums s = marks_[static_cast<size_t>(k)];
  Add(s, mark, i, 1);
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
  const __int128 n = w, sx = n * (n - 1) / 2, sxx = (n - 1) * n * (2 * n - 1) / 6, twiceD = 2 * (n * sxx - sx * sx);
  const long double scale = static_cast<long double>(twiceD) * StepsPerDb;
  // With D = n sxx - sx^2, a window's line is D c = sxx Sy - sx Sxy and
  // D s = n Sxy - sx Sy (Sxy with x from the window's start): the step
  // 2 D (cL + w sL - cR + (sL + sR) pulse / 2) as a sum of the windows'
  // Sy and Sxy, each times a whole number.
  const __int128 ky = 2 * sxx - 2 * w * sx - pulse * sx, kxy = 2 * w * n - 2 * sx + pulse * n;
  const __int128 ly = -2 * sxx - pulse * sx, lxy = 2 * sx + pulse * n;
  // The step at j from the running sums at the windows' ends: [l0, l1) before
  // j, [r0, r1) a pulse after it.
  const auto stepAt = [&](const Sums& l0, const Sums& l1, const Sums& r0, const Sums& r1, int32_t j) {
    const __int128 y0 = l1.y - l0.y, y1 = (l1.iy - l0.iy) - Product(j - w, y0);
    const __int128 z0 = r1.y - r0.y, z1 = (r1.iy - r0.iy) - Product(j + pulse, z0);
    const __int128 twice = Product(ky, y0) + Product(kxy, y1) + Product(ly, z0) + Product(lxy, z1);
    return static_cast<double>(Widened(twice) / scale);
  };
  const auto point = [&](size_t k) { return first + static_cast<int32_t>(k) * stride; };
  if (w % stride != 0) {
    // The running sums at the windows' four ends, moved on a stride a look.
    const int32_t ends[4] = {first - w, first, first + pulse, first + pulse + w};
    Sums at[4];
    for (int e = 0; e < 4; ++e)
      at[e] = Upto(ends[e]);
    for (size_t k = 0; k < count; ++k) {
      out[k] = stepAt(at[0], at[1], at[2], at[3], point(k));
      if (k + 1 < count)
        for (int e = 0; e < 4; ++e)
          AddLinear(at[e], ends[e] + static_cast<int32_t>(k) * stride, ends[e] + static_cast<int32_t>(k + 1) * stride,
                    at[e]);
    }
    return true;
  }
  // A window's start and end lie m looks apart: the running sums at the
  // starts of the windows before the looks and after them, the last m + 1
  // of each kept, each point summed once for either side.
  const size_t m = static_cast<size_t>(w / stride);
  std::vector<Sums> before(m + 1), after(m + 1);
  before[0] = Upto(first - w);
  after[0] = Upto(first + pulse);
  // The sums at from + (k + 1) stride, into slot `to`, out of those at
  // from + k stride in slot `at`.
  const auto advance = [&](std::vector<Sums>& ring, int32_t from, size_t k, size_t at, size_t to) {
    AddLinear(ring[at], from + static_cast<int32_t>(k) * stride, from + static_cast<int32_t>(k + 1) * stride, ring[to]);
  };
  for (size_t k = 0; k < m; ++k) {
    advance(before, first - w, k, k, k + 1);
    advance(after, first + pulse, k, k, k + 1);
  }
  // The slots of look k's window start and end, k and k + m modulo m + 1,
  // stepped on rather than divided out at every look. The start's slot is
  // the next end's.
  size_t start = 0, end = m;
  for (size_t k = 0; k < count; ++k) {
    out[k] = stepAt(before[start], before[end], after[start], after[end], point(k));
    if (k + 1 < count) {
      advance(before, first - w, k + m, end, start);
      advance(after, first + pulse, k + m, end, start);
      end = start;
      start = start == m ? 0 : start + 1;
    }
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
