#include "analysis/SpliceInSection.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

int32_t FindSpliceInSection(TSorData& d, int32_t s, int32_t e, float /*width*/, float tp, float tn, float& slope,
                            float& stepOut, const int16_t* win, int32_t& linOut, int32_t& hint)
{
  stepOut = 0;
  const int32_t np = GetPointCount(d);
  if (win == nullptr || np < 1)
    return 0;
  // A splice lies where the trace has points: a hostile time base puts a
  // section's start far before them, and the windows walked the void.
  s = std::clamp(s, 0, np);
  e = std::clamp(e, s, np);
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double sp = fp.DS.empty() ? 0.0 : fp.DS[0] * 1e-4;
  if (!(sp > 0))
    return 0;
  const auto L = [&](int32_t i) { return LevelAtPointF(d, i); };
  // The window array has one entry per point; windows of no points count as one.
  const auto Wn = [&](int32_t i) -> int32_t { return win[std::clamp(i, 0, np - 1)]; };
  const std::vector<float>* linf = GetLinearPoints(d);
  const float* lin = linf != nullptr && static_cast<int32_t>(linf->size()) >= np ? linf->data() : nullptr;
  const auto Lin = [&](int32_t i) { return lin[std::clamp(i, 0, np - 1)]; };

  const double pwp = GetPulseDurationAt(fp, d.PointToTime(s)) / sp;
  const int32_t pp = TruncHeld(pwp) + 1;
  const double rp = sp * EstimateResponseRate(d);
  const double tr = rp > 0 ? 1 / rp : 0;
  // Never below none: a hostile negative pulse made steps over minus
  // millions of points, walked from the section's end on.
  int32_t E = std::max(TruncHeld(3 * tr + pwp + 0.5) + 2, 0);
  const int32_t G = TruncHeld(2000.0 / sp);
  const int32_t ww = std::max(TruncHeld(0.25 * pwp + 2.5 * tr + 2000.0 / sp + 8.0), 1);
  float band = 3.0f * static_cast<float>(ww + E) * slope;
  const float cap3 = static_cast<float>(3 * GetMaxLevel(z));
  const float NF = static_cast<float>(GetNoiseFloor(fp));

  int32_t lastStart = e - 2 * ww - E;
  int32_t m = 0;
  if (e - s <= Wn(e)) {
    if (L(e - 1) < NF)
      return 0;
  } else if (L(s + Wn(e) / 2) < NF && L(e - 1) < NF - 3.0f) {
    return 0;
  }
  const bool longStretch = e - s >= 3 * ww + E;
  const float tP = longStretch ? tp : 3 * tp;
  const float tN = longStretch ? tn : 3 * tn;

  // Noise of a step measure, three times the step-noise estimate.
  float n = 0;
  int32_t unusedPos = 0;
  if (e - s <= (ww + pp) * 50) {
    const double f = (e - s) / ((Wn(s) + pp) * 200.0);
    double extra = 0;
    if (f >= 1.0) {
      extra = pp;
    } else {
      extra = pp * f;
      if (!(Wn(s) < extra) || pp >= 100)
        extra = pp / 100;
    }
    n = 3 * EstimateStepNoise(d, s, e, TruncHeld(Wn(s) + extra), slope, unusedPos);
  } else {
    const int32_t mid = (s + e) / 2;
    n = 3 * std::max(EstimateStepNoise(d, s, mid, Wn((s + mid) / 2), slope, unusedPos),
                     EstimateStepNoise(d, mid, e, Wn((mid + e) / 2), slope, unusedPos));
  }
  float T = 0.7f * n + tP + 0.01f;
  const float bP = std::max(3 * tP, n);
  const float bN = std::min(3 * tN, -n);

  // Front of the stretch.
  float pkL = 0;
  const int32_t pk = FindMaxLevelIndex(d, std::max(s - ww, 0), s, pkL, 1);
  float dev = std::fabs(pkL - L(s + E) - static_cast<float>(s + E - pk) * slope);
  float tol = L(s) - NF > 5.0f ? 1.2f : (L(s) - NF > 3.0f ? 1.4f : 1.6f);
  if (n > 2.0f * static_cast<float>(ww + pp) * slope)
    tol *= 2;
  int32_t lin1 = FindLinearStart(d, s, e, ww + pp, tol, slope);
  const float q6 = n / 6;
  const float wl = static_cast<float>(ww) * slope;
  double fw = 1.0;
  if (wl > 0 && q6 / wl > 0.5f && e - s > 50 * ww)
    fw = std::sqrt((e - s) / (50.0 * ww));
  // A flat or rising fibre has no slope to scale the noise by.
  const float tol2 = wl > 0 ? static_cast<float>(q6 / (wl * fw)) + tol : tol;
  const int32_t span2 = TruncHeld(ww * fw);
  int32_t lin2 = FindLinearStart(d, s, e, span2, tol2, slope);
  linOut = lin2;

  int32_t p0 = e;
  int32_t pos = s;
  enum class Next { FrontStep, WalkStart, Slope };
  Next next = Next::WalkStart;
  if (s < hint && hint <= e) {
    p0 = hint;
    if (lin2 < 0)
      linOut = dev > 0.25f ? (e + 2 * s) / 3 : s;
    next = Next::Slope;
  } else if (dev <= 0.25f) {
    p0 = std::min(lin2 > 0 ? lin2 + ww : s + 3 * ww, e);
    next = Next::FrontStep;
  } else {
    // A fall at the start.
    const int32_t hw = E + (Wn(s + ww + E) + Wn(s + E)) / 2;
    int32_t w3 = dev > 10.0f ? ww : hw;
    p0 = std::min(lin2 > 0 ? std::max(lin1, lin2) : s + 3 * ww + w3, e);
    if (p0 - w3 - s < w3 && hw < w3)
      w3 = hw;
    if (p0 - s < 3)
      p0 = s + 3 * w3;
    int32_t x = 0;
    float dd = FindLargestDrop(d, s + w3, p0, w3, x, 20.0f);
    const auto limitOf = [&]() { return (x > s ? static_cast<float>(w3) / static_cast<float>(x - s) : 0.0f) + 1.0f; };
    float limit = limitOf() * T;
    if (dd > limit && w3 > hw && Wn(x) < hw) {
      dd = FindLargestDrop(d, s + w3, p0, hw, x, 20.0f);
      w3 = hw;
      limit = limitOf() * T;
    }
    int32_t xx = x;
    if (dd > limit) {
      int32_t y = x - 2 * w3;
      if (y < s + w3)
        y = x - w3;
      if (L(y) - L(x) < dd / 2) {
        if (s + 2 * w3 <= x && x < lin2)
          lin2 = linOut = s + 2 * w3;
      } else {
        xx = 0;
      }
    } else {
      xx = 0;
    }
    next = Next::WalkStart;
    if (dd > T && !(xx <= (lin2 + s) / 2 || (xx - ww < s && dd <= limit))) {
      if (lin2 < 0)
        linOut = xx - hw;
      const int32_t u = std::max(xx - ww - Wn(xx), s);
      lin2 = u;
      if (linOut - u < hw)
        linOut = xx;
      if (n + std::fabs(L(u) - L(linOut)) < 0.25f * dd)
        next = Next::FrontStep;
    }
  }

  if (next == Next::FrontStep) {
    const int32_t span3 = Wn(s + E) + TruncHeld(0.25 * tr + pwp + 0.5);
    float low = 0, high = 0;
    int32_t lowPos = 0, highPos = 0;
    const float st = MeasureLevelStep(d, s, p0, span3, low, lowPos, high, highPos, slope);
    dev = high;
    if (st > T && std::fabs(low + high) > T / 2) {
      int32_t x = high > -low ? highPos : lowPos;
      if (x > s + 3 * span3 && st > 3 * T) {
        int32_t y = 0;
        FindLargestDrop(d, x - 2 * span3, x + span3, span3, y, 3 * T);
        E = rp > 0 ? std::max(TruncHeld(st / rp + pwp + 0.5), 0) : E;
        x = y + span3;
        lin2 = x - E;
        // Before the trace every step reads alike, so from there the walk
        // goes on to lin2, which a hostile response puts 10^9 points back.
        while (x >= lin2 && L(x - 1) > n / static_cast<float>(std::max(Wn(x), 1)) + slope + L(x))
          x = x < 0 ? lin2 - 1 : x - 1;
        if (lin != nullptr && Lin(x - 1) > Lin(x))
          --x;
      }
      if (x + span3 >= e)
        return 0;
      if (x - s > Wn(s + E)) {
        linOut = std::max(lin2, x);
        return x;
      }
    }
    next = Next::WalkStart;
  }

  if (next == Next::WalkStart) {
    if (lin2 > 0 && dev > 0.25f) {
      pos = lin2;
    } else {
      pos = rp > 0 ? TruncHeld(dev * (pkL > -0.1f ? 3 : 2) / rp) + ww + s : ww + s;
      pos = std::min(pos, e);
      if (0 < lin2 && lin2 < pos)
        pos = lin2;
    }
    // The walk starts where the trace has points: a hostile response put it
    // a billion points before them.
    pos = std::max(pos, 0);
    linOut = pos;
    if (lin1 < 0)
      lin1 = linOut + 2 * ww;
    if (pos > e - 3 * ww)
      return 0;

    int32_t wq = Wn(pos) + E + 2;
    if (Wn(pos) > E)
      T += 0.02f;
    float st2 = FindLargestStep(d, pos + ww, e, wq, p0, slope, T);
    if (std::fabs(st2) < T && wq <= Wn(p0)) {
      const int32_t extra = Wn(p0) - Wn(pos);
      wq += extra;
      T += static_cast<float>(extra) * slope;
      st2 = FindLargestStep(d, pos + ww, e, wq, p0, slope, T);
    }
    const auto floorGap = [&](int32_t p) { return NF - 2 * std::log10(static_cast<float>(std::max(Wn(p), 1))); };
    if (L(p0) - floorGap(p0) < 9.0f) {
      if (L(p0) < NF - 2.0f)
        p0 = e;
    } else {
      st2 = 0;
      for (int32_t pass = 0; pass < np; ++pass) {
        const float limit = static_cast<float>(1.5 * std::pow(10.0, (floorGap(p0) - L(p0)) / 5.0)) +
                            slope * static_cast<float>(wq) + n + 0.02f;
        const int32_t before = p0;
        p0 = (3 * p0 + pos) / 4;
        T = limit;
        if (limit > st2)
          st2 = FindLargestDrop(d, pos + ww, e, wq, p0, limit);
        if (st2 <= limit || p0 <= before + 1 || L(p0) - NF <= -2.0f)
          break;
      }
      if (L(p0) < NF - 2.0f)
        p0 = e;
    }
    if (st2 < T || p0 == e) {
      if (-st2 < T)
        p0 = e;
    } else {
      // A clear step at p0: where its fall begins.
      int32_t h = Wn(p0);
      if (h > E)
        h /= 2;
      const int32_t hw2 = std::max(Wn(p0) + (ww + E) / 2, pp);
      int32_t x = 0;
      float st3 = FindLargestDrop(d, p0, std::min(e, p0 + hw2 + pp), hw2, x, 20.0f);
      float s2 = x <= pos ? slope : (L(pos) - L(x)) / static_cast<float>(x - pos);
      if (s2 > 1.3f * slope)
        s2 = x - pos < 10 * G ? 1.3f * slope : std::min(s2, 1.5f * slope);
      if (hw2 > 3 * G && st3 - static_cast<float>(hw2) * s2 < 2 * (s2 - slope) * static_cast<float>(x - pos))
        st3 = FindLargestStep(d, pos + ww, e, hw2, x, s2, T);
      int32_t v = std::min(x + hw2 + 1, e - 1);
      while (v < e && L(v - 1) > L(v) + n / 12 + slope && v <= x + hw2 + h)
        ++v;
      if (lin != nullptr) {
        const float a = x - h <= pos ? Lin(x) : (Lin(x - h) + Lin(x)) / 2;
        const float bb = v + h >= e ? Lin(v) : (Lin(v + h) + Lin(v)) / 2;
        const float ref = Wn(x) <= E ? (2 * bb + 8 * a) / 10 : (9 * a + bb) / 10;
        const float lvl3 = (2 * L(x) + L(v)) / 3;
        int32_t k3 = std::min(x + hw2, e) - 1;
        while (k3 > 0 && L(k3) < lvl3)
          --k3;
        p0 = x - 1;
        for (int32_t j = k3; j >= x; --j) {
          if (!(L(j - 1) > L(j) + n / 12 + slope) && Lin(j) >= ref) {
            p0 = j;
            break;
          }
        }
      }
    }
  }

  // Fibre slope refinement.
  hint = p0;
  int32_t p1 = p0;
  if (L(p0) < NF + 3.0f && linOut + 10 * G < e && L(linOut + 10 * G) > NF + 3.0f && slope > 0)
    p1 = FindLevelAboveBackward(d, TruncHeld(p0 - (NF + 3.0f - L(p0)) / slope), NF + 3.0f);
  if (p1 > linOut + 10 * G && L(p1) > NF + 3.0f) {
    const float per = (L(linOut) - L(p1)) / static_cast<float>(p1 - linOut);
    if (per < slope && per > 0.8f * slope)
      slope = per;
    if (p1 - linOut > 60 * G)
      slope = RefineFibreSlope(d, linOut, p1, slope);
  }

  // Window walk.
  Windows wd{pos, pos + ww / 2, pos + ww, pos + ww, pos + ww / 2 + ww, pos + 2 * ww, pos, pos};
  int32_t stride = ww;
  int32_t prevWA = 0;
  int32_t k = 0;
  float bestDiff = 0;
  int32_t bestK = 0;
  float meanA = 0, meanB = 0;
  while (wd.q + k < lastStart) {
    // A window of at least one point: a hostile pulse or response makes E
    // negative, and a negative window walked the search a hundred thousand
    // points past the section's end.
    const int32_t wA = std::max(Wn(wd.a0) + E, 1);
    if (wA != prevWA) {
      const int32_t shift = wd.a2 + wA - wd.b0;
      wd.b0 += shift, wd.b1 += shift, wd.b2 += shift;
      lastStart = TruncHeld(e - 2.5 * ww - (wd.b0 - wd.a2));
      band = 3.0f * static_cast<float>(wA + ww) * slope;
      stride = (Wn(wd.a1) + Wn(wd.a2) + 1) / 3;
      prevWA = wA;
      if (wd.reverse && k > 0)
        meanB = AverageLevel(d, nullptr, wd.b0, ww, 0);
    }
    stride = std::max(stride, 1);
    if (p0 <= wd.b2)
      return p0 < e ? p0 : 0;
    int32_t r = 1;

    if (wd.reverse) {
      // Reverse mode: the most negative difference of plain means.
      if (k == 0) {
        meanA = AverageLevel(d, nullptr, wd.a0, ww, 0);
        meanB = AverageLevel(d, nullptr, wd.b0, ww, 0);
      } else {
        meanA += (L(wd.a0 + ww - 1) - L(wd.a0 - 1)) / static_cast<float>(ww);
        meanB += (L(wd.b0 + ww - 1) - L(wd.b0 - 1)) / static_cast<float>(ww);
      }
      const float diff = meanA - (band / 3 + meanB);
      if (diff < bestDiff) {
        bestDiff = diff;
        bestK = k;
      }
      wd.Move(1);
      ++k;
      if (k >= 2 * ww)
        break;
      continue;
    }

    const float SA = L(wd.a0) + L(wd.a1) + L(wd.a2);
    const float SB = L(wd.b0) + L(wd.b1) + L(wd.b2);
    float D = SA <= cap3 || SB <= cap3 ? 0.0f : SA - (SB + band);
    if (bN <= D && D <= bP) {
      wd.Move(stride);
      continue;
    }
    D = 3 * CorrectStepForSlope(d, wd.a0, wd.a2, wd.b0, wd.b2, D / 3, slope, n / 2);
    if (D > bP) {
      if (wd.a1 < lin1)
        D -= 3.0f * static_cast<float>(wd.b1 - wd.a1) * (tol2 - 1) * slope;
      else
        linOut = lin1;
    }
    if (m == 0 && p0 - wd.b1 <= 3 * ww && p0 > wd.b0) {
      m = TruncHeld(3.5 * ww / (p0 - wd.b0));
      D /= static_cast<float>(m + 1);
    }
    if (bN <= D && D <= bP) {
      wd.Move(stride);
      continue;
    }
    int32_t x = 0;
    FindLargestStep(d, wd.a0, wd.b2, wd.b0 - wd.a2, x, slope, 2 * bP);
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
    if (a < lin1)
      a = std::min(lin1, wd.a0);
    a = std::max(a, pos);
    const int32_t spanA = wd.a2 - a;
    const int32_t end = std::min(wd.b2 + back, p0);
    if (p0 <= wd.b2)
      return p0 < e ? p0 : 0;
    const int32_t spanB = end - wd.b0;
    const int32_t total = spanA + spanB + 2 * (wd.b0 - wd.a2);
    const int32_t modeA = nt <= 0.1f && spanA < 51 ? 0 : 1;
    const int32_t modeB = nt <= 0.1f && spanB < 51 ? 0 : 1;
    const float mA = AverageLevel(d, lin, a, spanA, modeA);
    const float mB = AverageLevel(d, lin, wd.b0, spanB, modeB);
    if (mB < NF)
      r = 2;

    float dS = 3 * (mA - (mB + static_cast<float>(total / 2) * slope));
    if (nt == 0 && wd.a1 - wd.b1 + total / 2 > ww)
      dS *= 1.2f;
    float g = dS / (nt + 1);
    if (m != 0)
      g /= static_cast<float>(m + 1);
    if (a == wd.a0)
      g *= 2.0f / 3.0f;
    if (wd.a1 < lin1 && dS > bP)
      g -= 0.3f * slope * static_cast<float>(total / 2);
    if (g < bN || g > bP)
      g = 3 * CorrectStepForSlope(d, a, wd.a2, wd.b0, wd.b0 + spanB, g / 3, slope, n / 2);
    if (bN <= g && g <= bP) {
      wd.Move(r);
      continue;
    }

    // Spread of the level steps on both sides.
    int32_t hs = std::max(TruncHeld((2 * (Wn(wd.a1) + 1)) / 3 + pp / 4 + nt), 1);
    float spread = n;
    if (spanA > 3 * static_cast<int64_t>(hs) || spanB > 3 * static_cast<int64_t>(hs)) {
      float sp2 =
          std::max(EstimateStepSpread(d, a, wd.a2, hs, slope), EstimateStepSpread(d, wd.b0, wd.b0 + spanB, hs, slope));
      if (Wn(wd.a2) > 60)
        sp2 *= 1.2f;
      if (spanA / 5 >= 2 * hs && spanB / 5 >= 2 * hs) {
        const float s1 = EstimateStepSpread(d, a, wd.a2, 2 * hs, slope);
        const float s2 = EstimateStepSpread(d, wd.b0, wd.b0 + spanB, 2 * hs, slope);
        const float big = std::max(s1, s2);
        if (big > sp2 && big < 2.5f * sp2 && s2 < 1.25f * s1) {
          sp2 = big;
          hs *= 2;
        }
      }
      const float res = static_cast<float>(total / 2) * sp2 / static_cast<float>(hs) - std::fabs(dS);
      if ((res < 0.3f * std::fabs(dS) && dS > 3 * band) || (res < std::fabs(dS) && dS > 10 * band) || mA < NF) {
        wd.Move(ww);
        stride = (Wn(wd.a1) + Wn(wd.a2) + 1) / 3;
        continue;
      }
      spread = sp2;
    }
    const float cg = (g / 3) * 2 / 3;
    if (dS > 0 && cg > spread) {
      stepOut = dS / 3;
      return FitStepPosition(d, wd.a2 - wA / 4, Wn(wd.a2) + pp, (wA + 1) / 2, slope);
    }
    if (dS < 0 && -cg > spread && -cg > 0.4f * n) {
      wd.Move(-hs);
      wd.reverse = true;
    } else {
      wd.Move((hs + 1) / 2);
    }
  }

  stepOut = wd.reverse ? bestDiff : 0;
  if (!wd.reverse)
    return 0;
  int32_t x = wd.q + bestK + ww;
  while (L(x - 1) - L(x) < slope && x > pos)
    --x;
  while (L(x) - L(x + 1) >= slope && x < e)
    ++x;
  return x < pos ? pos + 1 : x;
}
