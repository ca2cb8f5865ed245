// TSorFilter: the detection passes of mode 7. One forward sweep smooths the
// linear points with a window that adapts to the signal and collapses at
// edges, and follows rises and falls as event candidates; then the fibre
// end is searched, echoes are cut and the tails behind large events near
// the floor are straightened.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "analysis/ArrayStatistics.h"
#include "analysis/EdgeSearch.h"
#include "analysis/FloorLevel.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/ResponseRate.h"
#include "analysis/StepNoise.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

constexpr int32_t WorkSize = 200;
// CollectCandidates passes on at most this many of the work entries.
constexpr int32_t OutputSize = 100;

int32_t Rnd(double v) { return TruncHeld(v + 0.5); }

// The size of a candidate as one number: rise orders count upwards and fall orders downwards from
// 0, so a rise of 3 with a fall of -5 has the height 5.
int32_t Height(const FilterCandidate& c) { return std::max(c.RiseOrder, -c.FallOrder); }

// v == 0 (either zero, not NaN) on the bits: a float comparison for
// equality takes the compiler a parity test besides.
bool IsZero(float v) { return (std::bit_cast<uint32_t>(v) << 1) == 0; }

double PointSpacing(const TSorData& t)
{
  const TSorBlockFixedParameters& fp = *t.FixedParameters;
  return fp.DS.empty() ? 0.0 : fp.DS[0] * 1e-4;
}

// The state of one candidate search: the set-up numbers, the sweep over the
// points and the candidates found. The names are the search's own.
struct CandidateSearch {
  CandidateSearch(TSorFilter& filter, TSorData& trace, int16_t* windowOut)
      : f(filter), t(trace), fp(*trace.FixedParameters), z(*trace.ZRVParameters), windows(windowOut)
  {}

  // The set-up; a result when the search ends before the sweep.
  std::optional<int32_t> SetUp();
  // The forward sweep over the points, then the points behind it.
  void Sweep();
  void SweepPoint();
  void RecordWindow();
  void Thresholds();
  // The point's differences to the window mean.
  void Differences();
  // A step inside a reflection or a periodic pattern: checked inline at
  // every point, looked at in few.
  void StepInsideEvent()
  {
    if ((n < we && ph < 0) || n < rp)
      StepInsideReflection();
  }
  void StepInsideReflection();
  void NearPreviousCandidate();
  void StateTest();
  void StrongFall();
  void ExpectedEnd();
  void PhaseChange();
  void SplitLongRise();
  // Opens a candidate at a rise or closes it at a fall.
  void MarkCandidate();
  // The launch, or the fall of the candidate just closed refined.
  void CloseCandidate();
  void WindowControl();
  void Smooth();
  // Band of the window mean and the largest window.
  void WindowBand();
  void Tail();
  // The candidates added behind the sweep's own.
  void CloseCutTrace();
  void FibreEnd();
  // A fall into the noise after the last candidate.
  void EndAnalysis();
  int32_t Collect(FilterCandidate* candidates);

  void Append(const FilterCandidate& c);
  // The filter's linear point i, the index held to the points: the set-up
  // has checked that there are points, so the sweep reads them directly.
  // One unsigned comparison tells an index inside the points. Inlined
  // always: the sweep reads a few points at every point.
  [[gnu::always_inline]] float x(int32_t i) const
  {
    if (static_cast<uint32_t>(i) < static_cast<uint32_t>(xCount))
      return xs[static_cast<size_t>(i)];
    return xs[static_cast<size_t>(i < 0 ? 0 : xCount - 1)];
  }
  float level(int32_t i) const { return LevelAtPointF(t, i); }
  // The level of a window mean, on the scale of the maker parameters (which
  // the search does not change), taken once in the set-up.
  float levelOfMean(float y) const { return TSorBlockZRVParameters::LevelFromLinearOnScale(y, scaleFloor, belowFloor); }
  // The point k ahead of the sweep's, held to the last point; taken where
  // a test reaches it.
  int32_t ahead(int32_t k) const { return std::min(n + k, N - 1); }
  // o counts the accepted edges: it is even between candidates and odd while one is open, and o /
  // 2 is the entry in work in both cases. With o = 3 work[1] is open; after its fall o is 4,
  // work[1] is previous() and work[2] is next. Code that changes o by one or two therefore reopens
  // or discards entries.
  FilterCandidate& cur() { return work[static_cast<size_t>(std::min(o / 2, WorkSize - 1))]; }
  const FilterCandidate* previous() const
  {
    const int32_t k = o / 2 - 1;
    return k >= 0 ? &work[static_cast<size_t>(k)] : nullptr;
  }

  TSorFilter& f;
  TSorData& t;
  TSorBlockFixedParameters& fp;
  const TSorBlockZRVParameters& z;
  int16_t* windows;
  SorLinearPointsView xs;
  int32_t xCount = 0;

  // Set-up.
  float scaleFloor = 0;
  int32_t belowFloor = 1;
  // The noise floor in dB, the point spacing, the response rate and a time derived from it, and
  // the pulse width at time 0. The times share the unit of s.
  double nf = 0, s = 0, rr = 0, rt = 0, PW = 0;
  // sl is the step noise from EstimateStepNoise and lp the typical fibre loss of one point in dB.
  // M, A and Mx are linear values: the noise floor, a signal sample and the value above which
  // nothing is averaged.
  float att = 0, lp = 0, sl = 0, M = 0, A = 0, Mx = 0;
  int32_t N = 0, cg = 0, b = 0, bi = 0, p18 = 0, F = 0, G = 0, H = 0, I = 0, J = 0, cs = 0, fr = 0, D0 = 0, K0 = 0,
          per = 0, cN = 0, steps = 0, K = 0, O = 0, n0 = 0;

  // Sweep.
  std::array<FilterCandidate, WorkSize> work{};
  float sum = 0;  // the window's sum, m its mean
  float m = 0;
  // The smoothed levels are set through it: nothing else changes the
  // trace's levels during the sweep.
  TSorBlockDataPoints::LevelWriter levelWriter;
  float prevMean = 0;
  float prevLevel = -45.0f;
  int32_t runs = 0;
  int32_t o = 0;
  // Positive while a rise is being followed and negative otherwise. It takes over the value of Ls
  // whenever MarkCandidate accepts an edge.
  int32_t ph = -1;
  // The verdict on the current point: 1 for a rise, 2 for a rise inside a reflection, 0 for
  // neither, and a negative number for a fall, which counts down while the fall continues.
  int32_t Ls = -1;
  int32_t vmax = 0;
  // Positions ahead of or behind the sweep: re comes from MeasureReflection and lets StateTest
  // accept a fall at once, we is the end of the last closed candidate, rp the end of a periodic
  // pattern, tp the latest expected fall of the open candidate (0 for none) and lp0 the last
  // accepted fall.
  int32_t re = 0, we = 0, rp = 0, tp = 0, lp0 = 0;
  int32_t longTail = 0, saturated = 0;
  // The points from pa to pb follow a strong reflection and get milder tests; 1 and 0 make the
  // range empty at first.
  int32_t pa = 1, pb = 0;
  // With both limits at 0 the first positive mean already leaves the band and sets a window size.
  float lo = 0, hi = 0;
  int32_t maxWindow = 16;
  bool recompute = true;
  float U = 0, V = 0, W = 0, W2 = 0, X = 0;
  float fallSlope = 0;
  const float log10e5 = static_cast<float>(5 * std::log10(std::exp(1.0)));

  // The point in the sweep, its linear value x(n) and what its steps share.
  int32_t n = 0;
  float xn = 0;
  float S = 0, Y = 0;
  bool protectedRange = false;

  // Candidates found.
  int32_t nc = 0;
};

}  // namespace

// Turns the rate into the decay factor of one point, lets SlopeRatio filter that decay and
// converts the ratio back. An unchanged ratio of 10^(-0.2 r s) would give r again.
double TSorFilter::FilteredResponseRate(TSorData* trace)
{
  TSorData* tp = Target(trace);
  if (tp == nullptr)
    return 0;
  const double r = EstimateResponseRate(*tp);
  const double s = PointSpacing(*tp);
  const double ratio = SlopeRatio(std::pow(10.0, -0.2 * r * s));
  // Without a kernel (or a spacing) the rate is not changed by filtering.
  if (!(ratio > 0) || !(s > 0))
    return r;
  return -5 * std::log10(ratio) / s;
}

// Runs a complete search on the trace, which becomes the bound one if it is another. The sweep
// also replaces the trace's levels with smoothed ones, so the phases behind it read smoothed
// levels. Returns the number of candidates, -1 without a trace, points or spacing, and 0 when
// linear values are missing or the noise is too small to scale by. Both output arrays may be null,
// but without windows FibreEnd does not search.
int32_t TSorFilter::SearchCandidates(TSorData* trace, FilterCandidate* candidates, int16_t* windows)
{
  if (trace != nullptr && trace != Trace)
    SetTrace(trace);
  if (Trace == nullptr)
    return -1;
  CandidateSearch search(*this, *Trace, windows);
  if (const std::optional<int32_t> early = search.SetUp())
    return *early;
  search.Sweep();
  search.CloseCutTrace();
  search.FibreEnd();
  search.EndAnalysis();
  return search.Collect(candidates);
}

void CandidateSearch::Sweep()
{
  levelWriter = TSorBlockDataPoints::LevelWriter(*t.DataPoints);
  for (n = n0; n <= O; ++n) {
    xn = x(n);
    SweepPoint();
  }
  Tail();
  f.CandidateFlag = longTail;
  // The halving leaves out a candidate that is still open. Three entries stay free for the phases
  // behind the sweep, which append at most one each.
  nc = std::min(o / 2, WorkSize - 3);
}

// The order matters: thresholds and differences use the mean of the window before this point
// entered it. The tests then settle Ls, PhaseChange records the edge, and only afterwards
// WindowControl takes the point in and Smooth writes its level.
void CandidateSearch::SweepPoint()
{
  RecordWindow();
  Thresholds();
  Differences();
  StepInsideEvent();
  NearPreviousCandidate();
  StateTest();
  StrongFall();
  ExpectedEnd();
  PhaseChange();
  WindowControl();
  Smooth();
  WindowBand();
}

// Acts only when the verdict contradicts the phase, a rise outside a candidate or a fall inside
// one. A long rise is split before its fall is marked, because the split moves cur() on to the
// second part, which the fall then closes.
void CandidateSearch::PhaseChange()
{
  if (Ls != 0 && (Ls > 0) != (ph > 0)) {
    if (ph > 0)
      SplitLongRise();
    if (xn > 0 && o < 199)
      MarkCandidate();
  }
}

// Derives the lengths and thresholds of the sweep from the pulse, the response rate and the
// spacing. A returned value ends the search with that result; nullopt means that the sweep can
// start.
std::optional<int32_t> CandidateSearch::SetUp()
{
  nf = GetNoiseFloor(fp);
  if (std::fabs(nf - z.GetFloorLevel()) > 0.1) {
    EstimateFloorLevel(t);
    nf = GetNoiseFloor(fp);
  }
  N = GetPointCount(t);
  s = PointSpacing(t);
  if (N < 1 || s < 1e-6)
    return -1;
  if (f.Linear.empty() || f.Linear.size() < N) {
    f.SearchLevel = 0;
    f.CandidateFlag = 0;
    return 0;
  }
  xs = f.Linear;
  xCount = f.Linear.size();

  rr = EstimateResponseRate(t);
  // The points in which the response falls by about 2.5 dB. The 0.01 keeps a rate of 0 from
  // dividing by zero.
  cg = TruncHeld(2.5 / (rr + 0.01) / s + 1);
  rt = rr > 0 ? 1.5 / rr : rr;
  att = TypicalAttenuation(t);
  lp = static_cast<float>(SorDistance::KmOfTime(s, fp.GetGroupIndex()) * att);
  b = TruncHeld(fp.TimeToPoint(0));
  bi = b > 0 && z.IntFiber > b * s * 0.9 ? b : 0;
  p18 = TruncHeld(DistanceToTimeNoOffset(t, 0.018) / s);
  PW = fp.GetPulseWidthAtTime(0);
  // The halving here and the third in the next line are integer divisions after truncation. With s
  // = 10, rt = 4 and PW = 20 the results are F = 2, G = 1, H = 59 and I = 10.
  F = TruncHeld((rt + 16) / s) / 2 + 1;
  G = TruncHeld((2 * rt + 16) / s + 0.5) / 3 + 1;
  H = TruncHeld((3 * rt + 500) / s + 0.5) + 8;
  I = TruncHeld((5 * PW + rt) / s + 0.5);
  // Windows below none (which would divide by zero) or past the longest
  // are a hostile trace's.
  for (int32_t* w : {&cg, &p18, &F, &G, &H, &I})
    *w = std::clamp(*w, 0, AnalysisMaxWindow);
  J = I + 2;
  if (I == 0)
    I = 1;
  cs = 5 * PW > s ? 2 : 1;
  fr = fp.AO / (5 * PW + s) > 1 ? 2 : 0;

  if (windows != nullptr) {
    windows[0] = 1;
    for (int32_t i = std::max(N - H - 3, 0); i < N; ++i)
      windows[i] = 1;
  }

  D0 = H + J;
  K0 = std::max(F, 10);
  per = J / 2 + F;
  // The noise is measured on the first third or quarter of the trace. With the lengths above and N
  // = 20000, per is 8 and cN is 5000; steps would be 62, so it is held to 20 and cN becomes 2000.
  cN = N / per < 401 ? N / 3 : N / 4;
  steps = (cN - H - J) / K0 / per + 1;
  if (steps > 20) {
    steps = 20;
    cN = std::max(H + J + 20 * K0, N / 10);
  }
  // D0 is both the start, passed by value, and the result: from here on it is the position of the
  // quietest section. On a short trace steps can fall below 1; the estimate is then 0 and D0
  // stays.
  sl = EstimateStepNoise(t, D0, cN, steps, lp, D0);
  f.SearchLevel = sl;

  M = z.LinearValue(static_cast<float>(nf), false);
  f.CandidateFlag = 0;
  // The thresholds and window sizes are scaled by M, so a noise value near 0 ends the search.
  if (M < 0.1f)
    return 0;
  A = x(cN) > M ? x(cN) : x(D0) / 3;
  Mx = 5000 * M;
  K = 1;
  O = N - 3;

  n0 = 1;
  // The sweep starts at point b, the one at time 0, when the launch is far enough in. In the next
  // case it starts earlier, walking back over points that still carry signal: above twice the
  // noise and above a quarter of the value at b.
  if (bi != 0 || b > 300 / s + I / 10) {
    n0 = b;
    fr = 1;
  } else if (I + 1 < b) {
    n0 = b;
    while (n0 > 1 && x(n0 - 1) > 2 * M && x(n0 - 1) > x(b) / 4)
      --n0;
  }
  n0 = std::max(n0, 1);
  sum = fr != 0 ? x(0) / 2 : std::max(x(0), 0.0f);
  m = sum;
  prevMean = sum;
  scaleFloor = static_cast<float>(z.GetFloor());
  belowFloor = z.GetBelowFloorFactor();
  return std::nullopt;
}

void CandidateSearch::RecordWindow()
{
  // The last H + 3 entries keep the 1 of the set-up.
  if (windows != nullptr && n < N - H - 3)
    windows[n] = static_cast<int16_t>(std::min(K, 32767));
}

// Sets the limits for rises (U, V) and falls (W, W2) from the noise M and a part X proportional to
// the signal. M = 2 and X = 10 give U = 6, V = 18 or 24, W = -8.4 and W2 = -12.6. They are renewed
// only when WindowBand asks for it, and X only while no rise is being reported.
void CandidateSearch::Thresholds()
{
  if (recompute && Ls < 1) {
    X = sl / 2.2f * x(std::max(n, D0));
    if (longTail != 0 && sl < 0.1f)
      X = xn / 22;
    if (xn != 0 && A + xn > 1)
      X -= M * xn / (A + xn);
    X = std::max(X, 0.0f);
  }
  if (recompute) {
    U = (M + X) / 2;
    V = F < G ? 4 * U : 3 * U;
    W = -0.7f * (M + X);
    W2 = 1.5f * W;
    // In a long recovery tail the signal falls steadily, so a fall must be three times as deep to
    // count.
    if (longTail != 0) {
      W *= 3;
      W2 *= 3;
    }
  }
}

void CandidateSearch::Differences()
{
  protectedRange = pa <= n && n <= pb;

  // Two differences describe the point: S is its own distance from the mean, Y that of a second
  // point which must confirm it, the next one for a rise and the one F ahead for a fall.
  S = xn - m;
  // One read of the point chosen: the sign of S follows the noise.
  Y = x(S > 0 ? n + 1 : std::min(n + F, N - 1)) - m;
  if ((M > xn && (n < we || xn <= 0)) || (n < b + I && fr != 0 && S < W)) {
    // Points lost in the noise and falls at the launch get a fixed negative difference, which
    // cannot pass as a rise because U is positive.
    S = -1;
    Y = -1;
  }
  // A fall shortens the window.
  if (S < W && Y < W2 && F < K && (J < 8 || (x(n + 2) - m < W2 && x(n + 3) - m < W2)))
    K = f.ShrinkWindowSum(n, K, S < W2 ? F : K / 2 + 1, sum);
  // In the protected range a weakly confirmed rise is judged by the point behind the range
  // instead.
  if (protectedRange && S > 0 && 0.2f * m > Y)
    Y = x(pb + 1) - m;
  // The verdict 2 holds for one point and then counts as an ordinary rise.
  if (Ls == 2)
    Ls = 1;
  if (ph > 0 && xn > x(vmax))
    vmax = n;
}

// Behind a reflection the mean is no fair reference, since the signal is still falling. The rise
// is therefore measured from the preceding point and against the fall slope of the last candidate
// as well. S is halved if the signal drops again two points on, and once more before the end of
// the last candidate.
void CandidateSearch::StepInsideReflection()
{
  const float dx = xn - x(n - 1);
  if ((dx > 0 || S > 0) && x(n - 1) > 0) {
    const float p = xn - z.LinearValue(level(n) - fallSlope, false);
    S = std::max(S, dx);
    Y = std::max(Y, x(n + 1) - x(n - 1));
    S += p;
    // Inside a known periodic pattern rises are ignored; outside one, a new pattern is looked for
    // from this point.
    if (n < rp) {
      S = 0;
    } else {
      rp = f.FindPeriodicPattern(n, O, static_cast<float>(I), F, U);
      if (rp > n)
        S = 0;
    }
    if (x(n + 2) < xn)
      S /= 2;
    if (n < we)
      S /= 2;
    if (S > U && 1.5f * U < 2 * p + Y) {
      const FilterCandidate* pc = previous();
      const int32_t h = pc != nullptr ? Height(*pc) : 0;
      // Behind a large candidate the level must also climb by 0.05 dB per unit of its height: more
      // than 1 dB for a height of 20.
      if (h < 10 || h * 0.05f < level(n + I / 2) - level(n - 1))
        Ls = 2;
    }
  }
}

void CandidateSearch::NearPreviousCandidate()
{
  if (S > U && o > 0 && Ls < 1) {
    const FilterCandidate* pc = previous();
    if (pc != nullptr && (n - pc->End < H || n + pc->Event < 2 * pc->End)) {
      // Rises close behind a candidate are scaled down, to two thirds normally and further once
      // saturated reflections have been seen: a sum of 10 gives 0.4. Before the end of that
      // candidate they are dropped.
      const float f = 2.0f / (static_cast<float>(saturated) / 5 + 3);
      S *= f;
      Y *= f;
      if (n < we)
        S = Y = 0;
    }
  }
}

void CandidateSearch::StateTest()
{
  if (Ls != 2) {
    // U is positive (or NaN), so 2U and V are at least U: S not above U
    // passes none of the rise's tests, which most points show at once.
    if (S > U &&
        ((S > 2 * U && Y > 5 * V) || (Y > V && x(ahead(2 * F)) - m > V && x(ahead(G)) - m > U) || (S > V && I <= 1))) {
      // The level behind the point must not lie below the level before it by more than the usual
      // fibre loss, otherwise the verdict stays as it was.
      if (level(n - I / 2) - I * lp < level(n + I / 2) || o == 0 || H < I || (Ls != 1 && I > 4 && S > 3 * U))
        Ls = 1;
    } else if (const int32_t start = ph > 0 ? cur().Start : 0;
               ph > 0 && Y < W2 && I / 2 + W2 * I * 0.5f / Y <= n - start &&
               (S < W || (xn - x(vmax) < W && xn - x(start) > 1.5f * W2))) {
      if (Ls == 0 && M * 1.5f > xn && n - start < I - 1)
        W2 *= 2;
      // Tells whether a point ahead has either fallen clearly or risen clearly; a point that stays
      // near the mean speaks against a real fall.
      const auto away = [&](int32_t i) { return x(i) - m < W2 || x(i) - m > V; };
      if (n == re)
        Ls = -1;
      else if (S < 0 && x(ahead(G)) - m < W2 && away(ahead(2 * F)) && away(ahead(2 * G)) && away(ahead(H)))
        Ls = Ls < 0 && ph > 0 ? Ls - 1 : -1;
    } else if (Ls < -1) {
      cur().Event = n;
      // A finished fall fades out over the next points, from -3 to -2 to -1, as the integer
      // division truncates towards 0.
      Ls = Ls * 2 / 3;
    } else {
      Ls = 0;
    }
  }
}

// Catches a clear drop that began without a measurable rise. The value -2 matters: MarkCandidate
// accepts it even when DropOrder finds no order, except in a long tail.
void CandidateSearch::StrongFall()
{
  if (ph > 0) {
    const FilterCandidate& c = cur();
    if (c.RiseOrder == 0 && 0.25f * W > S && we >= n && x(ahead(G)) - m < 0.5f * W && c.Start + J < O &&
        x(c.Start + J) - x(c.Start) < 2 * W)
      Ls = -2;
  }
}

// Settles a candidate whose fall is overdue, that is once the sweep has passed tp. The first
// candidate is closed as the launch, one that has sunk back near the noise is closed with a forced
// fall, and one that hardly differs from its start is discarded.
void CandidateSearch::ExpectedEnd()
{
  if (tp != 0 && longTail == 0 && tp < n && !protectedRange) {
    const FilterCandidate& c = cur();
    if (o == 1) {
      Ls = -1;
      if (fr == 0)
        fr = 1;
    } else if (c.RiseOrder > 0 && 3 * V > xn + x(c.Start)) {
      Ls = -2;
    } else if (3 * V > xn - x(c.Start)) {
      // The odd count becomes even again, so the entry is free for the next rise.
      --o;
      ph = -ph;
    }
    tp = 0;
  }
}

// A rise can hide two events: a slow first one and a steep second one near the peak. The split
// needs the last cg points before the peak to climb more than twice as much as the steeper of two
// earlier stretches of that length. With cg = 5 the peak must lie more than 16 points behind the
// start.
void CandidateSearch::SplitLongRise()
{
  // Split of a long rise.
  FilterCandidate& c = cur();
  const int32_t k = c.Start;
  if (k + 1 < vmax - 3 * cg && k >= b && o + 2 < 2 * WorkSize - 1) {
    const int32_t q = (k + vmax - cg) / 2;
    const float steep = std::max(x(q + cg) - x(q), x(k + cg) - x(k));
    if (x(vmax) - x(vmax - cg) > 2 * steep) {
      int32_t j = vmax - 1;
      // Walks back from the peak while the slope does not increase from one point to the next, so
      // j ends at the foot of the steep part.
      while (j > vmax - 2 * cg && !(level(j + 1) - level(j) > level(j) - level(j - 1)))
        --j;
      c.End = c.Event = I < j - k ? k + I : j;
      c.Kind = J < j - k ? 'S' : 'r';
      int32_t top = k;
      for (int32_t i = k + 1; i < j; ++i)
        if (x(i) > x(top))
          top = i;
      c.Reference = top;
      c.FallOrder = 0;
      // Closes the first part and opens the second in one go: o stays odd, so the fall that
      // follows belongs to the new entry.
      o += 2;
      FilterCandidate& next = cur();
      next = FilterCandidate{};
      next.Start = j + 1;
      next.RiseOrder = f.MeasureReflection(j, O, I, cg, G, M, re);
    }
  }
}

// Turns the verdict of StateTest into an edge. The edge is measured first and becomes valid only
// with an order other than 0, a verdict beyond 1 in size, or while the launch is still expected.
// If it is refused, ph and o stay and the following points can try again.
void CandidateSearch::MarkCandidate()
{
  FilterCandidate& c = cur();
  if (ph < 0) {
    c = FilterCandidate{};
    c.Start = n;
    vmax = n;
    // The verdict comes some points after the rise began, so the start is moved back along the
    // climbing flank, by at most J / 2 + F points. The condition n >= j + 3 keeps the points it
    // compares inside the trace.
    if (xn > x(n - 1) && x(n - 1) > x(n - 2)) {
      for (int32_t j = 1; j <= J / 2 + F && n >= j + 3 && m < x(n - j) && x(n - j) > U / 2 + x(n - j - 1) &&
                          x(n - j) > x(n - j - 2) && (j < K || x(n - j) > x(n - j - 3));
           ++j)
        c.Start = n - j;
    }
  } else {
    c.Event = n;
  }
  if (Ls > 0) {
    int32_t r = n;
    for (int32_t step = 0; step < J / 2 + 2 && r < N - 2 && x(r + 1) > x(r); ++step)
      ++r;
    c.Reference = r;
    if (Ls != 2)
      S = x(r) - m;
  }
  if (o % 2 == 0 && xn >= x(n + 1) && n < we &&
      (n - lp0 < cs || (x(n - 1) - x(n + 1) > 3 * (xn - x(n - 1)) && J > 5))) {
    // Rejected: the previous candidate's rise goes on.
    --o;
    ph = -ph;
    tp = 0;
  } else {
    int32_t order = 0;
    if (Ls < 1) {
      // A negative result is the order of the drop. The limit passed along includes the typical
      // fibre loss, so plain attenuation does not count as one.
      order = S < 0 ? f.DropOrder(n - 1, O, I, F, X / 2 + M + lp * x(n + 1)) : 0;
      if (longTail != 0 && order == 0)
        Ls = 0;
      c.FallOrder = order;
    } else {
      if (K < J && S / M < 10 && n + K < O)
        S = (xn + x(n + K)) / 2 - m;
      const int32_t s0 = x(c.Start - 1) > x(c.Start) ? c.Start : c.Start - 1;
      order = f.MeasureReflection(s0, O, I, cg, G, U + M, re);
      if (n == 1 && order < 1)
        ++fr;
      if (!(S > 0))
        order = 0;
      if (order < 0) {
        we = n + I;
        Ls = 1;
        order = 0;
      }
      c.RiseOrder = order;
    }
    if (order != 0 || std::abs(Ls) > 1 || (fr != 0 && o < 2)) {
      if (Ls < 1) {
        tp = 0;
        lp0 = n;
      } else {
        // The latest point for the fall, later for higher reflections: with J = 12, F = 2, G = 1
        // and order 5 it is n + 19. ExpectedEnd acts when the sweep passes it.
        tp = n + J + F + order * std::min(G, J);
        if (level(c.Start + J / 2 + 1) > -0.15f)
          tp += order * H;
        if ((o == 2 || (o > 2 && longTail != 0)) && order > 9 && x(c.Start - F) < 10 * M &&
            x(std::min(n + J + H, O)) > x(c.Reference) / 2)
          ++longTail;
        const FilterCandidate* pc = previous();
        if (Ls == 2 && o > 2 && pc != nullptr)
          tp += pc->FallOrder * J;
      }
      // A candidate shorter than cs points is not kept: its entry is released, unless it is the
      // first one.
      if (o > 1 && o % 2 == 1 && c.Event - c.Start < cs) {
        c.Start = c.Event;
        --o;
      } else {
        ++o;
        if (o > 1 && Ls < 0 && b < n)
          CloseCandidate();
      }
      ph = Ls;
    }
  }
}

// Runs after o has been raised to an even number, so the candidate just closed is work[o / 2 - 1].
// A small one at the beginning is taken as the launch, which clears fr so that this happens once;
// the others have their fall refined.
void CandidateSearch::CloseCandidate()
{
  const int32_t ci = o / 2 - 1;
  FilterCandidate& cc = work[static_cast<size_t>(ci)];
  const int32_t h = Height(cc);
  if (fr != 0 && h <= 5) {
    // The launch.
    if (fr < 2) {
      cc.Kind = 's';
      cc.End = cc.Event = cc.Start + J;
    } else {
      cc.Kind = 'I';
      cc.End = cc.Event = cc.Start + 1;
    }
    cc.FallOrder = 0;
    fr = 0;
  } else {
    cc.Reference = vmax;
    // RefineFall gets more room the higher the candidate is: h windows of F plus H, and a further
    // part above a height of 15.
    int32_t limit = std::max(cc.Start + I, n) + h * F + H;
    if (h > 15)
      limit += H < I ? (h - 15) * H : H + (h - 15) * I;
    const int32_t middle = f.RefineFall(&t, cc, limit, fallSlope);
    we = cc.End;
    cc.Kind = longTail != 0 ? 'G' : 'r';
    if (t.HighestLevel - level(cc.Reference) < 0.15) {
      cc.Kind = 'R';
      // The summed height of saturated reflections weakens later rises in NearPreviousCandidate
      // and can rule out the search in FibreEnd.
      saturated += h;
    }
    if (std::abs(cc.FallOrder) < 4 && ci != 0) {
      const FilterCandidate& pc = work[static_cast<size_t>(ci - 1)];
      if (middle - cc.Event > 3 * G * (level(cc.Reference) - level(middle)) && cc.Start - pc.Event < pc.RiseOrder * G)
        o -= 2;
    }
    if (cc.RiseOrder > 8) {
      // After a strong reflection ExpectedEnd waits and Differences judges rises more cautiously
      // until pb.
      pa = cc.Start + p18;
      pb = std::min(TruncHeld(we + 1.07 * p18), O - 1);
    }
  }
}

// Keeps sum equal to the sum of the last K points, so each change of K must add or remove the
// matching values. At edges, inside open candidates and on strong signal the window shrinks to the
// point itself, which keeps edges sharp.
void CandidateSearch::WindowControl()
{
  const auto slide = [&]() { sum += xn - x(n - K); };
  const auto setOne = [&]() {
    K = 1;
    sum = xn;
  };
  if (Ls != 0) {
    // In a moderate fall the window gives up one or two points at a time instead of collapsing.
    if (ph < 0 && Ls < 0 && S > 2.5f * W) {
      if (K < 3) {
        setOne();
      } else {
        slide();
        sum -= x(n - K + 1);
        int32_t k2 = K - 1;
        if (S < 1.5f * W) {
          sum -= x(n - K + 2);
          k2 = K - 2;
        }
        K = k2;
      }
    } else {
      setOne();
    }
  } else if ((o > 0 && (o & 1) != 0) || xn > Mx) {  // o % 2 == 1, without the signed remainder
    setOne();
  } else if (K < maxWindow) {
    // The window grows by one point at a time, and only on points slightly below the mean without
    // an edge ahead, so noise or an edge cannot widen it.
    if (W < S && S < 0 && W < Y && x(n + 2) - x(n - K + 2) > W2) {
      sum += xn;
      ++K;
    } else {
      slide();
    }
  } else if (K > maxWindow) {
    slide();
    sum -= x(n - K + 1);
    --K;
  } else {
    slide();
  }
}

void CandidateSearch::Smooth()
{
  // A window of one point leaves the point's level as it is.
  float lv = 0;
  if (K < 2) {
    m = xn;
    lv = level(n);
  } else {
    m = sum / static_cast<float>(K);
    const float d = m - prevMean;
    // The logarithm is skipped for changes of up to 5 percent. Each shortcut builds on the level
    // before, so after 11 in a row the exact value is taken again to stop the error from adding
    // up. Zero values are always computed exactly.
    if (20 * std::fabs(d) > prevMean || runs > 10 || IsZero(xn) || IsZero(prevMean)) {
      lv = levelOfMean(m);
      runs = 0;
    } else {
      // Two terms of the series of 5 log10(1 + u).
      const float u = std::fabs(d) > 2 ? (d + 0.27f) / prevMean : d / prevMean;
      // For u = 0.05 this gives 0.04875 against the exact 0.04879, before the conversion to dB.
      lv = prevLevel + u * (1 - u / 2) * log10e5;
      ++runs;
    }
    levelWriter.Set(n, lv);
  }
  prevMean = m;
  prevLevel = lv;
}

// Chooses the largest window from the ratio of mean to noise: the closer to the noise, the longer
// the average. The band around the mean keeps the choice, and with it the thresholds, from
// changing at every point.
void CandidateSearch::WindowBand()
{
  const float mm = K < 2 ? xn : std::max(m, 1.0f);
  if (mm < lo || mm > hi) {
    recompute = true;
    hi = 1.3f * mm;
    lo = 0.75f * mm;
    // A ratio of 8 gives 6.01 and a window of 64; a ratio of 11 gives 5.55, and as the fraction
    // exceeds 0.5, 32 becomes 48. The cap of 7 limits the window to 128.
    float g = mm > 0 ? std::min(9.01f - std::log2(mm / M), 7.0f) : 7.0f;
    // A NaN noise gives no scale: the widest window, as without a mean.
    g = std::isnan(g) ? 7.0f : std::max(g, 0.0f);
    const float whole = std::trunc(g);
    maxWindow = 1 << static_cast<int32_t>(whole);
    if (g - whole > 0.5f)
      maxWindow = maxWindow * 3 / 2;
  } else {
    recompute = false;
  }
  // Before D0 the limits computed at the first point of the sweep stay in use.
  if (n < D0)
    recompute = false;
}

// The last points have too few successors for the tests, so they are only smoothed with the window
// the sweep ended with.
void CandidateSearch::Tail()
{
  for (int32_t n = std::max(O + 1, n0); n < N; ++n) {
    sum += x(n) - x(n - K);
    levelWriter.Set(n, levelOfMean(sum / static_cast<float>(K)));
  }
}

// A full array drops the candidate silently.
void CandidateSearch::Append(const FilterCandidate& c)
{
  if (nc < WorkSize)
    work[static_cast<size_t>(nc++)] = c;
}

// Adds an end candidate of kind 0 when the acquisition range reaches more than 2 percent beyond
// the last point and the signal there is still above the noise. A saturated or very high
// reflection rules it out, as what follows it may not be fibre.
void CandidateSearch::CloseCutTrace()
{
  if (nc > 0 && fp.AR > 1.02 * fp.PointToTime(N) && work[static_cast<size_t>(nc - 1)].Event < N - H - 3 && x(O) > M) {
    int32_t best = 0;
    for (int32_t i = 1; i < nc; ++i)
      if (Height(work[static_cast<size_t>(i)]) > Height(work[static_cast<size_t>(best)]))
        best = i;
    const FilterCandidate& hc = work[static_cast<size_t>(best)];
    if (Height(hc) < 20 && level(hc.Reference) < t.HighestLevel - 0.1) {
      FilterCandidate c{};
      c.Start = c.Reference = O;
      c.Event = c.End = N - 1;
      c.Kind = '0';
      Append(c);
    }
  }
}

// Looks for an end without a clear edge behind the last candidate. The recorded windows are needed
// because FindTraceEnd reads them and the candidate's length is taken from them.
void CandidateSearch::FibreEnd()
{
  if (nc > 0 && nc < WorkSize && work[static_cast<size_t>(nc - 1)].End + J < O) {
    const FilterCandidate last = work[static_cast<size_t>(nc - 1)];
    const int32_t h = Height(last);
    // The search starts later behind higher candidates: for h = 5 it starts 4 J points after the
    // end.
    const int32_t b2 = h < 2 ? last.End : last.End + J * (h - 1);
    if (b2 < O + 3 * J && windows != nullptr && saturated < 10 &&
        (level(last.Start - 1) < level(b2) + 3 || nc == 1 ||
         (saturated == 0 && level(last.Start - 1) < level(b2) + 6)) &&
        level(b2) > nf) {
      const int32_t w = f.FindTraceEnd(&t, b2, O, J, windows, sl);
      if (w > 0 && w < N) {
        FilterCandidate c{};
        c.Start = w;
        c.Event = w + J + windows[w] / 2;
        c.End = std::min(w + J + windows[w], O);
        float xm = 0;
        c.Reference = FindMaxIndex(f.Linear, w, std::min(w + windows[w] + J / 4, f.Linear.size() - 1), xm, 0);
        // A peak that stands out from the start by more than the detection limit makes it a
        // reflection, otherwise it is a plain end.
        c.Kind = x(w) + 0.7f * (sl / 2.2f * x(w) + M) < xm ? 'r' : 'E';
        Append(c);
      }
    }
  }
}

// Searches backwards from the end for the last descent into the noise. eb is where the level
// finally sinks to near the floor and ea where it last held the level of the fibre before, so the
// two enclose the fall.
void CandidateSearch::EndAnalysis()
{
  if (nc > 0) {
    const FilterCandidate last = work[static_cast<size_t>(nc - 1)];
    const int32_t e = last.End;
    if (level(e) > nf && last.KindLetter() != 'E' && level(e + H + J) > nf) {
      float R = nc == 1 ? level(e + H + J) + 6 : level(last.Start - 1);
      // A level a quarter of the way up from the floor: with the floor at 0 and R at 8 it is 2.
      const float q = static_cast<float>((3 * nf + R) / 4);
      const int32_t eb = FindLevelAboveBackward(t, O - 1, q) + 1;
      const int32_t lsp = eb - 1 - H - J;
      // R now becomes the upper limit of the fall: 1 dB below the level at lsp, or a fifth of the
      // way from that level towards q.
      R = level(lsp) - R > 1 ? level(lsp) - 1 : (4 * level(lsp) + q) / 5;
      const int32_t ea = FindLevelAboveBackward(t, eb - 1, R);
      const double dl = std::fabs(level(eb) - R);
      const double dk = t.PointToDistance(eb) - t.PointToDistance(ea);
      int32_t w0 = ea - 3 * H - J;
      w0 = std::max(w0 - w0 / 100, last.Event);
      const double uu = std::fabs(x(w0) - TSorBlockZRVParameters::DbToPower(0.8 * lp * (lsp - w0)) * x(lsp));
      const double vv = x(ea) - TSorBlockZRVParameters::DbToPower(0.8 * lp * (eb - ea)) * x(eb);
      FilterCandidate copy = last;
      copy.Kind = '0';
      // No separate fall was found before the end of the sweep, so the last candidate is repeated
      // as the end marker of kind 0.
      if (ea >= O - 1) {
        Append(copy);
      } else if (nc == 1 && Height(last) > 10 && 3 * att * dk <= dl &&
                 3 * uu * (eb - ea) > std::fabs(vv) * (lsp - w0)) {
        Append(copy);
      } else if (e + (Height(last) + 1) * G + J < ea) {
        FilterCandidate c{};
        c.End = eb;
        c.Event = ea;
        int32_t rc = ea;
        // With a short pulse the reference simply climbs back to the nearest peak; with a longer
        // one the walk has to tolerate noise and compares each point with the two before it.
        if (J < 11) {
          while (rc > std::max(ea - H - J, 1) && level(rc - 1) > level(rc))
            --rc;
        } else {
          int32_t X2 = ea;
          while (X2 > 2 && X2 >= eb - J && !(level(X2) > level(X2 - 1) && level(X2) > level(X2 - 2)) &&
                 !(X2 <= eb - J / 2 && level(X2 - 2) - level(X2) <= 2.5f * lp))
            --X2;
          rc = level(X2 - 1) > level(X2 - 2) && level(X2) < level(X2 - 1) ? X2 - 1 : X2;
        }
        c.Reference = rc;
        const int32_t g0 = FindEdgeBackward(t, rc, rc - G - 2, 0);
        float low = 0;
        const int32_t g1 = FindMinLevelIndex(t, g0 - G - 2, g0, low);
        c.Start = (g1 + g0) / 2;
        const int32_t dd = eb - c.Start;
        const int32_t q0 = c.Start - (3 * dd + H);
        if (e < q0 && eb + H < O) {
          const float a1 = AverageLevel(t, f.Linear, c.Start - dd, dd, 1);
          const float a0 = AverageLevel(t, f.Linear, q0, dd, 1);
          const float a2 = AverageLevel(t, f.Linear, eb + H, dd, 1);
          // The fall must be more than four times the loss across the fibre before it, and it must
          // reach the noise or exceed 3 dB. A loss of 0.5 dB thus needs a fall of more than 2 dB.
          if (4 * (a0 - a1) < a1 - a2 && (a2 < nf || a1 - a2 > 3)) {
            c.Kind = 'E';
            Append(c);
          }
        }
      }
    }
  }
}

// The echoes are removed first, since StraightenTails works between the candidates that remain. nc
// is passed by reference and shrinks with them. Without an output array neither step runs and the
// raw count is returned.
int32_t CandidateSearch::Collect(FilterCandidate* candidates)
{
  if (candidates != nullptr && nc > 0) {
    f.CollectCandidates(&t, nc, work.data(), candidates);
    f.StraightenTails(&t, candidates, nc);
    if (nc == 1) {
      // A single candidate is doubled as an end marker, so the output array needs room for two.
      candidates[1] = candidates[0];
      candidates[1].Kind = '0';
      nc = 2;
    }
    f.FirstCandidatePoint = work[0].Start;
  }
  return nc;
}

// Cuts the echoes and copies the rest, with each start moved one point back. count goes in as the
// number of work entries and comes out as the number copied.
void TSorFilter::CollectCandidates(TSorData* trace, int32_t& count, FilterCandidate* work, FilterCandidate* out)
{
  TSorData* tp = Target(trace);
  if (tp == nullptr || work == nullptr || count < 1)
    return;
  const TSorData& t = *tp;
  const double nf = GetNoiseFloor(*t.FixedParameters);
  const auto level = [&](int32_t i) { return LevelAtPointF(t, i); };
  int32_t first = 0;
  int32_t kc = CutEchoes(tp, count, work, first);
  // The last candidate may be mere noise and have caused the cut. If the search without it cuts
  // nothing although a candidate of some height lies in the removed part, all are kept.
  if (count >= 2 && level(work[count - 1].Start - 1) < nf - 1 && count - kc >= 2 &&
      level(work[count - 2].Start - 1) > nf + 1.5) {
    bool high = false;
    for (int32_t i = kc; i <= count - 2; ++i)
      high = high || Height(work[i]) > 1;
    int32_t again = 0;
    if (high && CutEchoes(tp, count - 1, work, again) == count - 1)
      kc = count;
  }
  count = std::min(kc, OutputSize);
  if (out == nullptr)
    return;
  const int32_t limit = std::min(kc, OutputSize);
  int32_t copied = 0;
  for (int32_t i = first; i < kc && copied < limit; ++i) {
    // When there are too many for the output, low candidates are left out first.
    if (kc > OutputSize && Height(work[i]) < 2)
      continue;
    out[copied] = work[i];
    out[copied].Start -= 1;
    ++copied;
  }
  count = copied;
}

// Returns how many candidates to keep and sets first to the number of leading ones that belong to
// the launch. Light reflected back and forth appears again at multiples and sums of distances, so
// the last candidate is compared with the earlier ones on starts and on references. A match cuts
// the list behind the source.
int32_t TSorFilter::CutEchoes(TSorData* trace, int32_t count, FilterCandidate* work, int32_t& first)
{
  first = 0;
  TSorData* tp = Target(trace);
  if (tp == nullptr || work == nullptr || count < 1)
    return count < 0 ? 0 : count;
  TSorData& t = *tp;
  const TSorBlockFixedParameters& fp = *t.FixedParameters;
  const double s = PointSpacing(t);
  if (!(s > 0))
    return count;
  double rr = EstimateResponseRate(t);
  if (!(rr > 0))
    rr = 1;
  const double PW = fp.GetPulseWidthAtTime(0);
  int32_t E = work[count - 1].Start;
  // The tolerance grows with the distance of the last candidate, by one point per 8000.
  const int32_t t0 = Rnd(1.5 / rr / s + E / 8000.0);
  const int32_t fib = Rnd(t.ZRVParameters->IntFiber / s);
  int32_t e = Rnd(t.TimeToPoint(0));
  int32_t d = t0 + Rnd(100 / s) + 2;
  const int32_t pw = Rnd(5 * PW / s);
  const double gw = (5 * PW + 0.8 / rr) / s + 2;
  const int32_t gwi = TruncHeld(gw);
  const auto start = [&](int32_t i) { return work[i].Start; };
  const auto ref = [&](int32_t i) { return work[i].Reference; };
  const auto height = [&](int32_t i) { return Height(work[i]); };

  // The launch point is unknown here, so it is estimated from the first candidate and the pulse
  // length. The value is negative, and the tolerance is widened by its size.
  if (e == 0 && work[0].Event - work[0].Start < pw && work[0].KindLetter() != 'I') {
    e = work[0].Event - work[0].Start - pw;
    d -= e;
  }
  if (count >= 3) {
    const int32_t p = count - 2, l = count - 1;
    // The last candidate lies within the reach of a stronger one just before it and is dropped as
    // part of that one.
    if (E - start(p) < gwi + 2 * (height(p) - height(l)) && X(ref(p)) > X(ref(l))) {
      --count;
      E = start(count - 1);
    }
  }
  const int32_t last = count - 1;
  const auto higherThanNext = [&](int32_t q) {
    return q + 2 < count && height(q) > height(q + 1) && height(q) > height(q + 2);
  };
  // Echoes of earlier reflections, found on the starts.
  if (count >= 4) {
    for (int32_t n = count - 2; n >= 2; --n) {
      const int32_t B = count - n;
      if (B < 0 || B >= count)
        continue;
      // An echo at one and a half times the distance of B hints at a common source at half of it,
      // so the inner loop looks for a candidate at a third of E's distance from e.
      if (std::fabs(E + e / 2.0 - 1.5 * start(B)) <= 3 * d && height(last) < height(B)) {
        for (int32_t q = 1; q <= count - n - 1; ++q) {
          if (std::abs(E + 2 * e - 3 * start(q)) <= d + 3 * t0 && (higherThanNext(q) || work[q].KindLetter() == 'R')) {
            count = q + 1;
            break;
          }
        }
      }
    }
  }
  // The same on the reference points.
  for (int32_t B = count - 3; B >= 2; --B) {
    if (B >= count)
      continue;
    if (std::fabs(ref(last) + e / 2.0 - 1.5 * ref(B)) <= 3 * d && height(last) < height(B)) {
      for (int32_t q = 1; q < B; ++q) {
        if (std::abs(ref(last) + 2 * e - 3 * ref(q)) <= d && higherThanNext(q)) {
          count = q + 1;
          break;
        }
      }
    }
  }
  // E still holds the start of the last candidate, so this comparison is also the test that
  // nothing has been cut so far.
  if (count >= 4 && E == start(count - 1)) {
    int32_t i = 0;
    for (int32_t k = count - 2; k >= 0; --k) {
      if (height(k) >= 10 && height(k) > height(count - 1)) {
        i = k;
        break;
      }
    }
    for (int32_t j = 1; j < i; ++j) {
      const bool echo = std::abs(2 * start(i) - start(j) + e - E) <= d || std::abs(start(j) + start(i) - e - E) <= d ||
                        std::abs(ref(j) + ref(i) - e - E) <= d;
      if (echo && CompareCandidates(&t, work[j], work[count - 1]) == 1) {
        count = i + 1;
        break;
      }
    }
  }
  if (count > 2 && E == start(count - 1)) {
    for (int32_t q = 1; q <= count - 2; ++q) {
      const int32_t rl = ref(count - 1);
      // Twice the distance, counted from e: with e = 100 and a start at 1100 the echo is due at
      // 2100, and 2100 + 100 - 2200 is 0. The other forms use the references and allow for the
      // length fib.
      const bool echo = std::abs(E + e - 2 * start(q) + 1) <= d + 1 || std::abs(rl + e - 2 * ref(q) + 1) <= d + 1 ||
                        std::abs(E + e - fib - 2 * start(q) + 1) <= d + 1 ||
                        std::abs(rl + e - fib - 2 * ref(q) + 1) <= d + 1;
      if (echo && CompareCandidates(&t, work[q], work[count - 1]) == 1) {
        count = q + 1;
        break;
      }
    }
  }
  // Low tails behind a quiet stretch.
  const int32_t entry = count;
  for (int32_t n = entry - 1; n >= 2; --n) {
    if (n >= count)
      continue;
    const FilterCandidate& cn = work[n];
    const FilterCandidate& cp = work[n - 1];
    if (cn.Start - cp.Start > 2 * gw && cn.Reference - cn.Start > gw && 100 * X(cn.Reference) < X(ref(0))) {
      int32_t q = cn.Start;
      while (q - 1 >= cp.End && q > 0 && X(q - 1) < X(q))
        --q;
      // The point as far before the minimum q as the reference lies behind it: 90 for q = 100 and
      // a reference of 110. If the signal there is as high, the rise is only one side of a shallow
      // dip and not an event.
      const int32_t mirror = 2 * q - cn.Reference;
      if (mirror > cp.Start && X(mirror) > (X(q) + X(cn.Reference)) / 2)
        --count;
    }
  }
  // Leading candidates that belong to the launch.
  if (count > 1 && work[0].Event <= e && start(1) <= e + gwi / 2 + 1)
    first = 1;
  if (count > 2 && first == 0 && work[0].Event <= e + 2 && start(1) <= e + 3)
    first = 1;
  // With the first candidate in the launch, the second is left out too if it ends by e and the
  // third starts close behind.
  if (first == 1 && count > 2)
    first = work[1].Event > e || start(2) > e + gwi / 2 + 1 ? 1 : 2;
  return count;
}

// Pulls the levels behind strong candidates towards a straight line where the trace is less than
// about 7.5 dB above the floor. It runs on the collected list because it needs the start of the
// next candidate: there must be more than 2 p17 points between them.
void TSorFilter::StraightenTails(TSorData* trace, FilterCandidate* out, int32_t count)
{
  TSorData* tp = Target(trace);
  if (tp == nullptr || out == nullptr || count < 2)
    return;
  TSorData& t = *tp;
  const double nf = GetNoiseFloor(*t.FixedParameters);
  const auto level = [&](int32_t i) { return LevelAtPointF(t, i); };
  const int32_t p17 = TruncHeld(t.TimeToPoint(DistanceToTimeNoOffset(t, 0.0175)));
  const int32_t h = p17 / 2 + 1;
  for (int32_t k = 0; k + 1 < count; ++k) {
    const FilterCandidate& c = out[k];
    if (!(out[k + 1].Start - c.Event > 2 * p17 && (c.RiseOrder >= 8 || c.FallOrder <= -8)))
      continue;
    const int32_t a = std::max(TruncHeld(0.9 * p17 + c.Start), c.End);
    const int32_t zp = c.Event - c.Start > h ? a + h : c.Event + p17;
    if (!(a < zp) || (level(zp) + level(zp + 1)) / 2 > nf + 7.5)
      continue;
    const float l1 = (level(a - 1) + level(a)) / 2;
    const float l2 = (level(zp) + level(zp + 1)) / 2;
    const float step = (l1 - l2) / static_cast<float>(zp - a + 1);
    // Fall orders count downwards, so the subtraction adds the sizes of both edges.
    const float weight = static_cast<float>(c.RiseOrder - c.FallOrder);
    for (int32_t i = a + 1, j = 1; i < zp; ++i, ++j) {
      const float line = l1 - static_cast<float>(j) * step;
      // Large deviations move furthest: with weight 10 a point 0.3 dB off gets w = 3 and goes
      // three quarters of the way to the line, while one 0.01 dB off moves by less than a tenth.
      const float w = weight * std::fabs(line - level(i));
      t.DataPoints->SetLevel(i, (w * line + level(i)) / (w + 1) + 0.0005f);
    }
  }
}
