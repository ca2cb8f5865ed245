#include "analysis/SpliceInSection.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "analysis/ArrayStatistics.h"
#include "analysis/FibreSlope.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LevelSteps.h"
#include "analysis/ResponseRate.h"
#include "analysis/StepNoise.h"
#include "analysis/StepPosition.h"
#include "analysis/StepSpread.h"
#include "analysis/TraceAccess.h"

namespace {

// The six sample points of the two windows and the walk position.
struct Windows {
  int32_t a0, a1, a2, b0, b1, b2;
  int32_t q;
  int32_t pos;
  bool reverse = false;

  void Move(int32_t d)
  {
    a0 += d, a1 += d, a2 += d, b0 += d, b1 += d, b2 += d;
    if (!reverse)
      q = std::max(q + d, pos);
  }
};

// One search of a stretch [s, e], step by step: the stretch's noise, its
// front, a step right behind the front or the walk's start, the fibre
// slope, then the two windows walked towards the end. A step that settles
// the search returns its point; an empty result lets the search go on.
class SpliceSearch {
public:
  SpliceSearch(TSorData& d, int32_t s, int32_t e, float tp, float tn, float& slope, float& stepOut, const int16_t* win,
               int32_t& linOut, int32_t& hint)
      : d_(d), s_(s), e_(e), tp_(tp), tn_(tn), slope_(slope), stepOut_(stepOut), win_(win), linOut_(linOut), hint_(hint)
  {}

  int32_t Run()
  {
    stepOut_ = 0;
    if (!Prepare() || !StretchAboveFloor())
      return 0;
    EstimateNoise();
    LookAtFront();
    if (next_ == Next::FrontStep)
      if (const std::optional<int32_t> p = StepBehindFront())
        return *p;
    if (next_ == Next::WalkStart)
      if (const std::optional<int32_t> p = StartWalk())
        return *p;
    RefineSlope();
    return WalkWindows();
  }

private:
  enum class Next { FrontStep, WalkStart, Slope };

  float L(int32_t i) const { return LevelAtPointF(d_, i); }
  // The window array has one entry per point; windows of no points count as one.
  int32_t Wn(int32_t i) const { return win_[std::clamp(i, 0, np_ - 1)]; }
  float Lin(int32_t i) const { return lin_[std::clamp(i, 0, np_ - 1)]; }
  float FloorGap(int32_t p) const { return NF_ - 2 * std::log10(static_cast<float>(std::max(Wn(p), 1))); }

  // The stretch, the point spacing and the windows the pulse and the
  // receiver's response give.
  bool Prepare();
  // A stretch in the noise holds no splice.
  bool StretchAboveFloor();
  // Noise of a step measure, three times the step-noise estimate.
  void EstimateNoise();
  // Front of the stretch: where its straight part starts, and whether it
  // begins with a fall.
  void LookAtFront();
  void LookAtFrontFall();
  std::optional<int32_t> StepBehindFront();
  std::optional<int32_t> StartWalk();
  void PlaceClearStep();
  void RefineSlope();
  int32_t WalkWindows();
  void SkipQuietWindows(int32_t wA);
  bool StepReverse();
  std::optional<float> SpreadOfSteps(int32_t a, int32_t spanA, int32_t spanB, int32_t total, float dS, float mA,
                                     int32_t& hs);
  int32_t EndOfReverseWalk() const;

  TSorData& d_;
  int32_t s_, e_;
  const float tp_, tn_;
  float& slope_;
  float& stepOut_;
  const int16_t* win_;
  int32_t& linOut_;
  int32_t& hint_;

  int32_t np_ = 0;
  SorLinearPointsView lin_;
  double pwp_ = 0;
  int32_t pp_ = 0;
  double rp_ = 0, tr_ = 0;
  int32_t E_ = 0, G_ = 0, ww_ = 0;
  float band_ = 0, cap3_ = 0, NF_ = 0;
  int32_t lastStart_ = 0;
  int32_t m_ = 0;
  float tP_ = 0, tN_ = 0;
  float n_ = 0, T_ = 0, bP_ = 0, bN_ = 0;
  float pkL_ = 0, dev_ = 0, tol2_ = 0;
  int32_t lin1_ = 0, lin2_ = 0;
  int32_t p0_ = 0, pos_ = 0;
  Next next_ = Next::WalkStart;

  // The window walk's state.
  Windows wd_{};
  int32_t stride_ = 0;
  int32_t k_ = 0;
  float bestDiff_ = 0;
  int32_t bestK_ = 0;
  float meanA_ = 0, meanB_ = 0;
};

bool SpliceSearch::Prepare()
{
  np_ = GetPointCount(d_);
  if (win_ == nullptr || np_ < 1)
    return false;
  // A splice lies where the trace has points: a hostile time base puts a
  // section's start far before them, and the windows walked the void.
  s_ = std::clamp(s_, 0, np_);
  e_ = std::clamp(e_, s_, np_);
  const TSorBlockFixedParameters& fp = *d_.FixedParameters;
  const TSorBlockZRVParameters& z = *d_.ZRVParameters;
  const double sp = fp.DS.empty() ? 0.0 : fp.DS[0] * 1e-4;
  if (!(sp > 0))
    return false;
  const SorLinearPointsView lin = GetLinearPoints(d_);
  lin_ = lin.size() >= np_ ? lin : SorLinearPointsView();

  pwp_ = GetPulseDurationAt(fp, d_.PointToTime(s_)) / sp;
  pp_ = TruncHeld(pwp_) + 1;
  rp_ = sp * EstimateResponseRate(d_);
  tr_ = rp_ > 0 ? 1 / rp_ : 0;
  // Never below none: a hostile negative pulse made steps over minus
  // millions of points, walked from the section's end on.
  E_ = std::max(TruncHeld(3 * tr_ + pwp_ + 0.5) + 2, 0);
  G_ = TruncHeld(2000.0 / sp);
  ww_ = std::max(TruncHeld(0.25 * pwp_ + 2.5 * tr_ + 2000.0 / sp + 8.0), 1);
  band_ = 3.0f * static_cast<float>(ww_ + E_) * slope_;
  cap3_ = static_cast<float>(3 * GetMaxLevel(z));
  NF_ = static_cast<float>(GetNoiseFloor(fp));
  lastStart_ = e_ - 2 * ww_ - E_;
  return true;
}

bool SpliceSearch::StretchAboveFloor()
{
  if (e_ - s_ <= Wn(e_)) {
    if (L(e_ - 1) < NF_)
      return false;
  } else if (L(s_ + Wn(e_) / 2) < NF_ && L(e_ - 1) < NF_ - 3.0f) {
    return false;
  }
  const bool longStretch = e_ - s_ >= 3 * ww_ + E_;
  tP_ = longStretch ? tp_ : 3 * tp_;
  tN_ = longStretch ? tn_ : 3 * tn_;
  return true;
}

void SpliceSearch::EstimateNoise()
{
  int32_t unusedPos = 0;
  if (e_ - s_ <= (ww_ + pp_) * 50) {
    const double f = (e_ - s_) / ((Wn(s_) + pp_) * 200.0);
    double extra = 0;
    if (f >= 1.0) {
      extra = pp_;
    } else {
      extra = pp_ * f;
      if (!(Wn(s_) < extra) || pp_ >= 100)
        extra = pp_ / 100;
    }
    n_ = 3 * EstimateStepNoise(d_, s_, e_, TruncHeld(Wn(s_) + extra), slope_, unusedPos);
  } else {
    const int32_t mid = (s_ + e_) / 2;
    n_ = 3 * std::max(EstimateStepNoise(d_, s_, mid, Wn((s_ + mid) / 2), slope_, unusedPos),
                      EstimateStepNoise(d_, mid, e_, Wn((mid + e_) / 2), slope_, unusedPos));
  }
  T_ = 0.7f * n_ + tP_ + 0.01f;
  bP_ = std::max(3 * tP_, n_);
  bN_ = std::min(3 * tN_, -n_);
}

void SpliceSearch::LookAtFront()
{
  const int32_t s = s_, e = e_, ww = ww_;
  const int32_t pk = FindMaxLevelIndex(d_, std::max(s - ww, 0), s, pkL_, 1);
  dev_ = std::fabs(pkL_ - L(s + E_) - static_cast<float>(s + E_ - pk) * slope_);
  float tol = L(s) - NF_ > 5.0f ? 1.2f : (L(s) - NF_ > 3.0f ? 1.4f : 1.6f);
  if (n_ > 2.0f * static_cast<float>(ww + pp_) * slope_)
    tol *= 2;
  lin1_ = FindLinearStart(d_, s, e, ww + pp_, tol, slope_);
  const float q6 = n_ / 6;
  const float wl = static_cast<float>(ww) * slope_;
  double fw = 1.0;
  if (wl > 0 && q6 / wl > 0.5f && e - s > 50 * ww)
    fw = std::sqrt((e - s) / (50.0 * ww));
  // A flat or rising fibre has no slope to scale the noise by.
  tol2_ = wl > 0 ? static_cast<float>(q6 / (wl * fw)) + tol : tol;
  const int32_t span2 = TruncHeld(ww * fw);
  lin2_ = FindLinearStart(d_, s, e, span2, tol2_, slope_);
  linOut_ = lin2_;

  p0_ = e;
  pos_ = s;
  next_ = Next::WalkStart;
  if (s < hint_ && hint_ <= e) {
    p0_ = hint_;
    if (lin2_ < 0)
      linOut_ = dev_ > 0.25f ? (e + 2 * s) / 3 : s;
    next_ = Next::Slope;
  } else if (dev_ <= 0.25f) {
    p0_ = std::min(lin2_ > 0 ? lin2_ + ww : s + 3 * ww, e);
    next_ = Next::FrontStep;
  } else {
    LookAtFrontFall();
  }
}

// A fall at the start.
void SpliceSearch::LookAtFrontFall()
{
  const int32_t s = s_, e = e_, ww = ww_;
  const int32_t hw = E_ + (Wn(s + ww + E_) + Wn(s + E_)) / 2;
  int32_t w3 = dev_ > 10.0f ? ww : hw;
  p0_ = std::min(lin2_ > 0 ? std::max(lin1_, lin2_) : s + 3 * ww + w3, e);
  if (p0_ - w3 - s < w3 && hw < w3)
    w3 = hw;
  if (p0_ - s < 3)
    p0_ = s + 3 * w3;
  int32_t x = 0;
  float dd = FindLargestDrop(d_, s + w3, p0_, w3, x, 20.0f);
  const auto limitOf = [&]() { return (x > s ? static_cast<float>(w3) / static_cast<float>(x - s) : 0.0f) + 1.0f; };
  float limit = limitOf() * T_;
  if (dd > limit && w3 > hw && Wn(x) < hw) {
    dd = FindLargestDrop(d_, s + w3, p0_, hw, x, 20.0f);
    w3 = hw;
    limit = limitOf() * T_;
  }
  int32_t xx = x;
  if (dd > limit) {
    int32_t y = x - 2 * w3;
    if (y < s + w3)
      y = x - w3;
    if (L(y) - L(x) < dd / 2) {
      if (s + 2 * w3 <= x && x < lin2_)
        lin2_ = linOut_ = s + 2 * w3;
    } else {
      xx = 0;
    }
  } else {
    xx = 0;
  }
  next_ = Next::WalkStart;
  if (dd > T_ && !(xx <= (lin2_ + s) / 2 || (xx - ww < s && dd <= limit))) {
    if (lin2_ < 0)
      linOut_ = xx - hw;
    const int32_t u = std::max(xx - ww - Wn(xx), s);
    lin2_ = u;
    if (linOut_ - u < hw)
      linOut_ = xx;
    if (n_ + std::fabs(L(u) - L(linOut_)) < 0.25f * dd)
      next_ = Next::FrontStep;
  }
}

// A level step right behind a straight front settles the search.
std::optional<int32_t> SpliceSearch::StepBehindFront()
{
  const int32_t s = s_, e = e_;
  const int32_t span3 = Wn(s + E_) + TruncHeld(0.25 * tr_ + pwp_ + 0.5);
  float low = 0, high = 0;
  int32_t lowPos = 0, highPos = 0;
  const float st = MeasureLevelStep(d_, s, p0_, span3, low, lowPos, high, highPos, slope_);
  dev_ = high;
  if (st > T_ && std::fabs(low + high) > T_ / 2) {
    int32_t x = high > -low ? highPos : lowPos;
    if (x > s + 3 * span3 && st > 3 * T_) {
      int32_t y = 0;
      FindLargestDrop(d_, x - 2 * span3, x + span3, span3, y, 3 * T_);
      E_ = rp_ > 0 ? std::max(TruncHeld(st / rp_ + pwp_ + 0.5), 0) : E_;
      x = y + span3;
      lin2_ = x - E_;
      // Before the trace every step reads alike, so from there the walk
      // goes on to lin2, which a hostile response puts 10^9 points back.
      while (x >= lin2_ && L(x - 1) > n_ / static_cast<float>(std::max(Wn(x), 1)) + slope_ + L(x))
        x = x < 0 ? lin2_ - 1 : x - 1;
      if (!lin_.empty() && Lin(x - 1) > Lin(x))
        --x;
    }
    if (x + span3 >= e)
      return 0;
    if (x - s > Wn(s + E_)) {
      linOut_ = std::max(lin2_, x);
      return x;
    }
  }
  next_ = Next::WalkStart;
  return std::nullopt;
}

// Where the walk starts, and the largest step between there and the end
// (p0), found on the trace's level or, near the floor, by a drop that must
// stand out of the noise.
std::optional<int32_t> SpliceSearch::StartWalk()
{
  const int32_t s = s_, e = e_, ww = ww_;
  if (lin2_ > 0 && dev_ > 0.25f) {
    pos_ = lin2_;
  } else {
    pos_ = rp_ > 0 ? TruncHeld(dev_ * (pkL_ > -0.1f ? 3 : 2) / rp_) + ww + s : ww + s;
    pos_ = std::min(pos_, e);
    if (0 < lin2_ && lin2_ < pos_)
      pos_ = lin2_;
  }
  // The walk starts where the trace has points: a hostile response put it
  // a billion points before them.
  pos_ = std::max(pos_, 0);
  linOut_ = pos_;
  if (lin1_ < 0)
    lin1_ = linOut_ + 2 * ww;
  if (pos_ > e - 3 * ww)
    return 0;

  int32_t wq = Wn(pos_) + E_ + 2;
  if (Wn(pos_) > E_)
    T_ += 0.02f;
  float st2 = FindLargestStep(d_, pos_ + ww, e, wq, p0_, slope_, T_);
  if (std::fabs(st2) < T_ && wq <= Wn(p0_)) {
    const int32_t extra = Wn(p0_) - Wn(pos_);
    wq += extra;
    T_ += static_cast<float>(extra) * slope_;
    st2 = FindLargestStep(d_, pos_ + ww, e, wq, p0_, slope_, T_);
  }
  if (L(p0_) - FloorGap(p0_) < 9.0f) {
    if (L(p0_) < NF_ - 2.0f)
      p0_ = e;
  } else {
    st2 = 0;
    for (int32_t pass = 0; pass < np_; ++pass) {
      const float limit = static_cast<float>(1.5 * std::pow(10.0, (FloorGap(p0_) - L(p0_)) / 5.0)) +
                          slope_ * static_cast<float>(wq) + n_ + 0.02f;
      const int32_t before = p0_;
      p0_ = (3 * p0_ + pos_) / 4;
      T_ = limit;
      if (limit > st2)
        st2 = FindLargestDrop(d_, pos_ + ww, e, wq, p0_, limit);
      if (st2 <= limit || p0_ <= before + 1 || L(p0_) - NF_ <= -2.0f)
        break;
    }
    if (L(p0_) < NF_ - 2.0f)
      p0_ = e;
  }
  if (st2 < T_ || p0_ == e) {
    if (-st2 < T_)
      p0_ = e;
  } else {
    PlaceClearStep();
  }
  return std::nullopt;
}

// A clear step at p0: where its fall begins.
void SpliceSearch::PlaceClearStep()
{
  const int32_t e = e_, pos = pos_, ww = ww_, E = E_, pp = pp_, G = G_;
  const float slope = slope_, n = n_;
  int32_t h = Wn(p0_);
  if (h > E)
    h /= 2;
  const int32_t hw2 = std::max(Wn(p0_) + (ww + E) / 2, pp);
  int32_t x = 0;
  float st3 = FindLargestDrop(d_, p0_, std::min(e, p0_ + hw2 + pp), hw2, x, 20.0f);
  float s2 = x <= pos ? slope : (L(pos) - L(x)) / static_cast<float>(x - pos);
  if (s2 > 1.3f * slope)
    s2 = x - pos < 10 * G ? 1.3f * slope : std::min(s2, 1.5f * slope);
  if (hw2 > 3 * G && st3 - static_cast<float>(hw2) * s2 < 2 * (s2 - slope) * static_cast<float>(x - pos))
    st3 = FindLargestStep(d_, pos + ww, e, hw2, x, s2, T_);
  int32_t v = std::min(x + hw2 + 1, e - 1);
  while (v < e && L(v - 1) > L(v) + n / 12 + slope && v <= x + hw2 + h)
    ++v;
  if (lin_.empty())
    return;
  const float a = x - h <= pos ? Lin(x) : (Lin(x - h) + Lin(x)) / 2;
  const float bb = v + h >= e ? Lin(v) : (Lin(v + h) + Lin(v)) / 2;
  const float ref = Wn(x) <= E ? (2 * bb + 8 * a) / 10 : (9 * a + bb) / 10;
  const float lvl3 = (2 * L(x) + L(v)) / 3;
  int32_t k3 = std::min(x + hw2, e) - 1;
  while (k3 > 0 && L(k3) < lvl3)
    --k3;
  p0_ = x - 1;
  for (int32_t j = k3; j >= x; --j) {
    if (!(L(j - 1) > L(j) + n / 12 + slope) && Lin(j) >= ref) {
      p0_ = j;
      break;
    }
  }
}

// Fibre slope refinement.
void SpliceSearch::RefineSlope()
{
  hint_ = p0_;
  int32_t p1 = p0_;
  if (L(p0_) < NF_ + 3.0f && linOut_ + 10 * G_ < e_ && L(linOut_ + 10 * G_) > NF_ + 3.0f && slope_ > 0)
    p1 = FindLevelAboveBackward(d_, TruncHeld(p0_ - (NF_ + 3.0f - L(p0_)) / slope_), NF_ + 3.0f);
  if (p1 > linOut_ + 10 * G_ && L(p1) > NF_ + 3.0f) {
    const float per = (L(linOut_) - L(p1)) / static_cast<float>(p1 - linOut_);
    if (per < slope_ && per > 0.8f * slope_)
      slope_ = per;
    if (p1 - linOut_ > 60 * G_)
      slope_ = RefineFibreSlope(d_, linOut_, p1, slope_);
  }
}

// Window walk.
int32_t SpliceSearch::WalkWindows()
{
  const int32_t e = e_, pos = pos_, ww = ww_, E = E_, pp = pp_, p0 = p0_;
  const float n = n_, bP = bP_, bN = bN_, NF = NF_;
  float& slope = slope_;
  Windows& wd = wd_;
  wd = Windows{pos, pos + ww / 2, pos + ww, pos + ww, pos + ww / 2 + ww, pos + 2 * ww, pos, pos};
  int32_t& stride = stride_;
  stride = ww;
  int32_t prevWA = 0;
  while (wd.q + k_ < lastStart_) {
    // A window of at least one point: a hostile pulse or response makes E
    // negative, and a negative window walked the search a hundred thousand
    // points past the section's end.
    const int32_t wA = std::max(Wn(wd.a0) + E, 1);
    if (wA != prevWA) {
      const int32_t shift = wd.a2 + wA - wd.b0;
      wd.b0 += shift, wd.b1 += shift, wd.b2 += shift;
      lastStart_ = TruncHeld(e - 2.5 * ww - (wd.b0 - wd.a2));
      band_ = 3.0f * static_cast<float>(wA + ww) * slope;
      stride = (Wn(wd.a1) + Wn(wd.a2) + 1) / 3;
      prevWA = wA;
      if (wd.reverse && k_ > 0)
        meanB_ = AverageLevel(d_, nullptr, wd.b0, ww, 0);
    }
    stride = std::max(stride, 1);
    if (p0 <= wd.b2)
      return p0 < e ? p0 : 0;
    int32_t r = 1;

    if (wd.reverse) {
      if (!StepReverse())
        break;
      continue;
    }

    const float SA = L(wd.a0) + L(wd.a1) + L(wd.a2);
    const float SB = L(wd.b0) + L(wd.b1) + L(wd.b2);
    float D = SA <= cap3_ || SB <= cap3_ ? 0.0f : SA - (SB + band_);
    if (bN <= D && D <= bP) {
      wd.Move(stride);
      SkipQuietWindows(wA);
      continue;
    }
    D = 3 * CorrectStepForSlope(d_, wd.a0, wd.a2, wd.b0, wd.b2, D / 3, slope, n / 2);
    if (D > bP) {
      if (wd.a1 < lin1_)
        D -= 3.0f * static_cast<float>(wd.b1 - wd.a1) * (tol2_ - 1) * slope;
      else
        linOut_ = lin1_;
    }
    if (m_ == 0 && p0 - wd.b1 <= 3 * ww && p0 > wd.b0) {
      m_ = TruncHeld(3.5 * ww / (p0 - wd.b0));
      D /= static_cast<float>(m_ + 1);
    }
    if (bN <= D && D <= bP) {
      wd.Move(stride);
      continue;
    }
    int32_t x = 0;
    FindLargestStep(d_, wd.a0, wd.b2, wd.b0 - wd.a2, x, slope, 2 * bP);
    if (x > wd.a2)
      wd.Move(x - wd.a2);

    float nt = 0;
    int32_t back = wA;
    if (SA > 3 * NF + 4.5f) {
      if (std::fabs(D / bP) < 1.5f)
        back += wd.a0 - pos <= 5 * ww ? ww / 2 : ww;
    } else {
      nt = static_cast<float>(std::pow(10.0, (NF - SA / 3) / 5.0));
      back = nt > 1.0f ? 5 * wA : 2 * wA;
    }
    int32_t a = wd.a0 - back;
    if (a < lin1_)
      a = std::min(lin1_, wd.a0);
    a = std::max(a, pos);
    const int32_t spanA = wd.a2 - a;
    const int32_t end = std::min(wd.b2 + back, p0);
    if (p0 <= wd.b2)
      return p0 < e ? p0 : 0;
    const int32_t spanB = end - wd.b0;
    const int32_t total = spanA + spanB + 2 * (wd.b0 - wd.a2);
    const int32_t modeA = nt <= 0.1f && spanA < 51 ? 0 : 1;
    const int32_t modeB = nt <= 0.1f && spanB < 51 ? 0 : 1;
    const float mA = AverageLevel(d_, lin_, a, spanA, modeA);
    const float mB = AverageLevel(d_, lin_, wd.b0, spanB, modeB);
    if (mB < NF)
      r = 2;

    float dS = 3 * (mA - (mB + static_cast<float>(total / 2) * slope));
    if (nt == 0 && wd.a1 - wd.b1 + total / 2 > ww)
      dS *= 1.2f;
    float g = dS / (nt + 1);
    if (m_ != 0)
      g /= static_cast<float>(m_ + 1);
    if (a == wd.a0)
      g *= 2.0f / 3.0f;
    if (wd.a1 < lin1_ && dS > bP)
      g -= 0.3f * slope * static_cast<float>(total / 2);
    if (g < bN || g > bP)
      g = 3 * CorrectStepForSlope(d_, a, wd.a2, wd.b0, wd.b0 + spanB, g / 3, slope, n / 2);
    if (bN <= g && g <= bP) {
      wd.Move(r);
      continue;
    }

    int32_t hs = std::max(TruncHeld((2 * (Wn(wd.a1) + 1)) / 3 + pp / 4 + nt), 1);
    const std::optional<float> spread = SpreadOfSteps(a, spanA, spanB, total, dS, mA, hs);
    if (!spread) {
      wd.Move(ww);
      stride = (Wn(wd.a1) + Wn(wd.a2) + 1) / 3;
      continue;
    }
    const float cg = (g / 3) * 2 / 3;
    if (dS > 0 && cg > *spread) {
      stepOut_ = dS / 3;
      return FitStepPosition(d_, wd.a2 - wA / 4, Wn(wd.a2) + pp, (wA + 1) / 2, slope);
    }
    if (dS < 0 && -cg > *spread && -cg > 0.4f * n) {
      wd.Move(-hs);
      wd.reverse = true;
    } else {
      wd.Move((hs + 1) / 2);
    }
  }

  stepOut_ = wd.reverse ? bestDiff_ : 0;
  if (!wd.reverse)
    return 0;
  return EndOfReverseWalk();
}

// The walk's steps that find no step between the windows, taken as the
// walk takes them while the windows' width stays wA and every point they
// sample is held: the levels read straight, the same sums in the same
// order. Stops before any step that would do more, which the walk then
// takes itself.
void SpliceSearch::SkipQuietWindows(int32_t wA)
{
  const float* held = HeldLevels(d_, 0, np_);
  if (held == nullptr || wd_.reverse)
    return;
  Windows& wd = wd_;
  const int32_t stride = std::max(stride_, 1);
  const auto heldPoint = [this](int32_t i) { return i >= 0 && i < np_; };
  while (wd.q + k_ < lastStart_) {
    if (!heldPoint(wd.a0) || !heldPoint(wd.a1) || !heldPoint(wd.a2) || !heldPoint(wd.b0) || !heldPoint(wd.b1) ||
        !heldPoint(wd.b2))
      return;
    if (std::max(win_[wd.a0] + E_, 1) != wA || p0_ <= wd.b2)
      return;
    const float SA = held[wd.a0] + held[wd.a1] + held[wd.a2];
    const float SB = held[wd.b0] + held[wd.b1] + held[wd.b2];
    const float D = SA <= cap3_ || SB <= cap3_ ? 0.0f : SA - (SB + band_);
    if (!(bN_ <= D && D <= bP_))
      return;
    wd.Move(stride);
  }
}

// Reverse mode: the most negative difference of plain means. False once
// the walk has gone two windows back.
bool SpliceSearch::StepReverse()
{
  Windows& wd = wd_;
  const int32_t ww = ww_;
  if (k_ == 0) {
    meanA_ = AverageLevel(d_, nullptr, wd.a0, ww, 0);
    meanB_ = AverageLevel(d_, nullptr, wd.b0, ww, 0);
  } else {
    meanA_ += (L(wd.a0 + ww - 1) - L(wd.a0 - 1)) / static_cast<float>(ww);
    meanB_ += (L(wd.b0 + ww - 1) - L(wd.b0 - 1)) / static_cast<float>(ww);
  }
  const float diff = meanA_ - (band_ / 3 + meanB_);
  if (diff < bestDiff_) {
    bestDiff_ = diff;
    bestK_ = k_;
  }
  wd.Move(1);
  ++k_;
  return k_ < 2 * ww;
}

// Spread of the level steps on both sides; none when the step stands so
// far out of it that the walk moves on by a window.
std::optional<float> SpliceSearch::SpreadOfSteps(int32_t a, int32_t spanA, int32_t spanB, int32_t total, float dS,
                                                 float mA, int32_t& hs)
{
  const Windows& wd = wd_;
  const float slope = slope_;
  if (!(spanA > 3 * static_cast<int64_t>(hs) || spanB > 3 * static_cast<int64_t>(hs)))
    return n_;
  float sp2 =
      std::max(EstimateStepSpread(d_, a, wd.a2, hs, slope), EstimateStepSpread(d_, wd.b0, wd.b0 + spanB, hs, slope));
  if (Wn(wd.a2) > 60)
    sp2 *= 1.2f;
  if (spanA / 5 >= 2 * hs && spanB / 5 >= 2 * hs) {
    const float s1 = EstimateStepSpread(d_, a, wd.a2, 2 * hs, slope);
    const float s2 = EstimateStepSpread(d_, wd.b0, wd.b0 + spanB, 2 * hs, slope);
    const float big = std::max(s1, s2);
    if (big > sp2 && big < 2.5f * sp2 && s2 < 1.25f * s1) {
      sp2 = big;
      hs *= 2;
    }
  }
  const float res = static_cast<float>(total / 2) * sp2 / static_cast<float>(hs) - std::fabs(dS);
  if ((res < 0.3f * std::fabs(dS) && dS > 3 * band_) || (res < std::fabs(dS) && dS > 10 * band_) || mA < NF_)
    return std::nullopt;
  return sp2;
}

// After a reverse walk: the point of its largest fall, moved onto the
// fall's own slope.
int32_t SpliceSearch::EndOfReverseWalk() const
{
  const int32_t pos = pos_;
  int32_t x = wd_.q + bestK_ + ww_;
  while (L(x - 1) - L(x) < slope_ && x > pos)
    --x;
  while (L(x) - L(x + 1) >= slope_ && x < e_)
    ++x;
  return x < pos ? pos + 1 : x;
}

}  // namespace

int32_t FindSpliceInSection(TSorData& d, int32_t s, int32_t e, float /*width*/, float tp, float tn, float& slope,
                            float& stepOut, const int16_t* win, int32_t& linOut, int32_t& hint)
{
  return SpliceSearch(d, s, e, tp, tn, slope, stepOut, win, linOut, hint).Run();
}
