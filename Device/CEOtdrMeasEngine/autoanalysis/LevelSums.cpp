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

// Whether every level of [from, to) is a whole number of steps, from a
// check that the compiler does for many at once: 0, or a size in
// [2^-17, 128), where a float's last bit is worth 2^-40 dB or more. The
// others are asked one by one.
bool AllWhole(const float* from, const float* to)
{
  constexpr float Smallest = 1.0f / 131072.0f;  // 2^-17
  constexpr int32_t Block = 8;
  const auto whole = [](float level) {
    const float size = std::fabs(level);
    return (static_cast<int>(size >= Smallest) & static_cast<int>(size < static_cast<float>(LargestLevel))) |
           static_cast<int>(size == 0.0f);
  };
  int all = 1;
  const float* p = from;
  for (; to - p >= Block; p += Block)
    for (int32_t k = 0; k < Block; ++k)
      all &= whole(p[k]);
  for (; p < to; ++p)
    all &= whole(*p);
  return all != 0;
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

// Adds the sums of points [from, to) to y (of q), iy (of i q) and, with
// Squares, yy (of q^2). Points already taken are exact: no check.
template <bool Squares>
void SumRun(const float* levels, int32_t from, int32_t to, __int128& y, __int128& iy, __int128& yy)
{
  const auto stepsAt = [levels](int32_t j) {
    return static_cast<int64_t>(static_cast<double>(levels[j]) * StepsPerDb);
  };
  if (to - from <= ShortRun) {
    // In 64 bits, the points weighted by their distance from the first,
    // then joined to the sums at once: whole numbers either way.
    int64_t y64 = 0, iy64 = 0;
    __int128 squares = 0;
    for (int32_t j = from; j < to; ++j) {
      const int64_t q = stepsAt(j);
      y64 += q;
      iy64 += static_cast<int64_t>(j - from) * q;
      if constexpr (Squares)
        squares += static_cast<__int128>(q) * q;
    }
    y += y64;
    iy += static_cast<__int128>(from) * y64 + iy64;
    yy += squares;
    return;
  }
  for (int32_t j = from; j < to; ++j) {
    const int64_t q = stepsAt(j);
    y += q;
    iy += static_cast<__int128>(j) * q;
    if constexpr (Squares)
      yy += static_cast<__int128>(q) * q;
  }
}

// Running sums from an origin point taken modulo 2^64: of the steps q and
// of q times the distance from the origin. The difference of two is the
// sums of the points between exactly wherever those fit 64 bits.
struct Wrapped {
  uint64_t y = 0, iy = 0;
};

// p, the sums up to point from, carried on to point to.
Wrapped CarriedOn(const float* levels, Wrapped p, int32_t origin, int32_t from, int32_t to)
{
  uint64_t y = 0, iy = 0;
  for (int32_t j = from; j < to; ++j) {
    const auto q = static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(levels[j]) * StepsPerDb));
    y += q;
    iy += static_cast<uint64_t>(j - from) * q;
  }
  p.iy += static_cast<uint64_t>(from - origin) * y + iy;
  p.y += y;
  return p;
}

// The sums of the window between lo and hi that starts `start` points
// after the origin: of q, and of q times the distance from its start.
void WindowSums(const Wrapped& lo, const Wrapped& hi, int32_t start, int64_t& y, int64_t& iy)
{
  const uint64_t dy = hi.y - lo.y;
  y = static_cast<int64_t>(dy);
  iy = static_cast<int64_t>((hi.iy - lo.iy) - static_cast<uint64_t>(start) * dy);
}

// With D = n sxx - sx^2, a window's line is D c = sxx Sy - sx Sxy and
// D s = n Sxy - sx Sy (Sxy with x from the window's start): the step
// 2 D (cL + w sL - cR + (sL + sR) pulse / 2) as a sum of the windows'
// Sy and Sxy, each times a whole number, rounded once.
class StepWeights {
public:
  // Each weight fits 64 bits: windows under 2^16 points, pulses under 2^31.
  StepWeights(int32_t w, int32_t pulse)
  {
    const __int128 n = w, sx = n * (n - 1) / 2, sxx = (n - 1) * n * (2 * n - 1) / 6;
    scale_ = static_cast<long double>(2 * (n * sxx - sx * sx)) * StepsPerDb;
    ky_ = static_cast<int64_t>(2 * sxx - 2 * w * sx - pulse * sx);
    kxy_ = static_cast<int64_t>(2 * w * n - 2 * sx + pulse * n);
    ly_ = static_cast<int64_t>(-2 * sxx - pulse * sx);
    lxy_ = static_cast<int64_t>(2 * sx + pulse * n);
  }

  // The step from the sums of the window before (y0, y1) and after (z0,
  // z1): 64-bit sums take one multiply each.
  template <class Sum>
  double Step(Sum y0, Sum y1, Sum z0, Sum z1) const
  {
    const __int128 twice = Times(ky_, y0) + Times(kxy_, y1) + Times(ly_, z0) + Times(lxy_, z1);
    return static_cast<double>(Widened(twice) / scale_);
  }

private:
  static __int128 Times(int64_t a, int64_t b) { return static_cast<__int128>(a) * b; }
  static __int128 Times(int64_t a, __int128 b) { return Product(a, b); }

  long double scale_ = 1;
  int64_t ky_ = 0, kxy_ = 0, ly_ = 0, lxy_ = 0;
};

// count looks from point first on, a stride apart, of w-point windows the
// one before a look and the one a pulse after it.
struct Looks {
  int32_t first, stride, w, pulse;
  size_t count;
};

// The looks' steps into out from running sums S at the windows' ends:
// upto(i) the sums at point i, carry(p, from, to, into) p at from carried
// on to to, step(l0, l1, r0, r1, j) the step at j between the windows
// [l0, l1) and [r0, r1).
template <class S, class Upto, class Carry, class Step>
void WalkLooks(const Looks& k, const Upto& upto, const Carry& carry, const Step& step, double* out)
{
  const int32_t first = k.first, stride = k.stride, w = k.w, pulse = k.pulse;
  const auto point = [&](size_t q) { return first + static_cast<int32_t>(q) * stride; };
  if (w % stride != 0) {
    // The running sums at the windows' four ends, moved on a stride a look.
    const int32_t ends[4] = {first - w, first, first + pulse, first + pulse + w};
    S at[4];
    for (int e = 0; e < 4; ++e)
      at[e] = upto(ends[e]);
    for (size_t q = 0; q < k.count; ++q) {
      out[q] = step(at[0], at[1], at[2], at[3], point(q));
      if (q + 1 < k.count)
        for (int e = 0; e < 4; ++e)
          carry(at[e], ends[e] + static_cast<int32_t>(q) * stride, ends[e] + static_cast<int32_t>(q + 1) * stride,
                at[e]);
    }
    return;
  }
  // A window's start and end lie m looks apart: the running sums at the
  // starts of the windows before the looks and after them, the last m + 1
  // of each kept, each point summed once for either side.
  const size_t m = static_cast<size_t>(w / stride);
  std::vector<S> before(m + 1), after(m + 1);
  before[0] = upto(first - w);
  after[0] = upto(first + pulse);
  // The sums at from + (q + 1) stride, into slot `to`, out of those at
  // from + q stride in slot `at`.
  const auto advance = [&](std::vector<S>& ring, int32_t from, size_t q, size_t at, size_t to) {
    carry(ring[at], from + static_cast<int32_t>(q) * stride, from + static_cast<int32_t>(q + 1) * stride, ring[to]);
  };
  for (size_t q = 0; q < m; ++q) {
    advance(before, first - w, q, q, q + 1);
    advance(after, first + pulse, q, q, q + 1);
  }
  // The slots of look q's window start and end, q and q + m modulo m + 1,
  // stepped on rather than divided out at every look. The start's slot is
  // the next end's.
  size_t start = 0, end = m;
  for (size_t q = 0; q < k.count; ++q) {
    out[q] = step(before[start], before[end], after[start], after[end], point(q));
    if (q + 1 < k.count) {
      advance(before, first - w, q + m, end, start);
      advance(after, first + pulse, q + m, end, start);
      end = start;
      start = start == m ? 0 : start + 1;
    }
  }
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
  int64_t largest = largest_;
  int32_t i = held_;
  const int32_t exactEnd = std::min(end, inexact_);
  while (i < exactEnd) {
    // Up to the next running sum kept, in 64 bits but the squares, with the
    // points weighted by their distance from the first (whole numbers
    // either way: under 2^47 each, 2^61 weighted over a stride).
    const int64_t mark = base_ + (static_cast<int64_t>(i - base_) / Stride + 1) * Stride;
    const auto stop = static_cast<int32_t>(std::min<int64_t>(exactEnd, mark));
    int64_t y = 0, iy = 0;
    __int128 yy = 0;
    int32_t j = i;
    const auto add = [&](int64_t q) {
      y += q;
      iy += static_cast<int64_t>(j - i) * q;
      yy += static_cast<__int128>(q) * q;
      largest = std::max(largest, q < 0 ? -q : q);
    };
    if (AllWhole(levels_ + i, levels_ + stop)) {
      for (; j < stop; ++j)
        add(static_cast<int64_t>(static_cast<double>(levels_[j]) * StepsPerDb));
    } else {
      for (; j < stop; ++j) {
        int64_t q = 0;
        if (!StepsOf(levels_[j], q))
          break;
        add(q);
      }
    }
    s.y += y;
    s.iy += static_cast<__int128>(i) * y + iy;
    s.yy += yy;
    if (j == mark)
      marks_.push_back(s);
    const bool inexact = j < stop;
    i = j;
    if (inexact)
      break;
  }
  held_ = i;
  last_ = s;
  largest_ = largest;
  if (i < end) {
    inexact_ = i;
    return false;
  }
  return true;
}

void LevelSums::AddLinear(const Sums& s, int32_t from, int32_t to, Sums& out) const
{
  // Summed in locals and stored once: a sum stored in halves and read back
  // whole stalls the load.
  __int128 y = s.y, iy = s.iy, unused = 0;
  SumRun<false>(levels_, from, to, y, iy, unused);
  out.y = y;
  out.iy = iy;
  out.yy = s.yy;
}

void LevelSums::Add(Sums& s, int32_t from, int32_t to, int sign) const
{
  __int128 y = 0, iy = 0, yy = 0;
  SumRun<true>(levels_, from, to, y, iy, yy);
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
    largest_ = 0;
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
  const StepWeights weights(w, pulse);
  const Looks looks{first, stride, w, pulse, count};
  // A window's sums fit 64 bits where its points' distance-weighted steps
  // do: then the running sums are taken modulo 2^64 from the first
  // window's start, and their differences are the windows' sums exactly.
  const __int128 weighted = static_cast<__int128>(w) * (w - 1) / 2 * largest_;
  if (weighted < static_cast<__int128>(INT64_MAX)) {
    const int32_t origin = first - w;
    const float* levels = levels_;
    const auto carry = [levels, origin](const Wrapped& p, int32_t from, int32_t to, Wrapped& into) {
      into = CarriedOn(levels, p, origin, from, to);
    };
    const auto step = [&](const Wrapped& l0, const Wrapped& l1, const Wrapped& r0, const Wrapped& r1, int32_t j) {
      int64_t y0 = 0, y1 = 0, z0 = 0, z1 = 0;
      WindowSums(l0, l1, j - w - origin, y0, y1);
      WindowSums(r0, r1, j + pulse - origin, z0, z1);
      return weights.Step(y0, y1, z0, z1);
    };
    WalkLooks<Wrapped>(
        looks, [&](int32_t i) { return CarriedOn(levels, Wrapped(), origin, origin, i); }, carry, step, out);
    return true;
  }
  const auto carry = [this](const Sums& p, int32_t from, int32_t to, Sums& into) { AddLinear(p, from, to, into); };
  // The step at j from the running sums at the windows' ends: [l0, l1) before
  // j, [r0, r1) a pulse after it.
  const auto step = [&](const Sums& l0, const Sums& l1, const Sums& r0, const Sums& r1, int32_t j) {
    const __int128 y0 = l1.y - l0.y, y1 = (l1.iy - l0.iy) - Product(j - w, y0);
    const __int128 z0 = r1.y - r0.y, z1 = (r1.iy - r0.iy) - Product(j + pulse, z0);
    return weights.Step(y0, y1, z0, z1);
  };
  WalkLooks<Sums>(
      looks, [this](int32_t i) { return Upto(i); }, carry, step, out);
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
