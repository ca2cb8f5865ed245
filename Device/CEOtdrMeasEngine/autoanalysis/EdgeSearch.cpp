/*
 * Finds where an edge begins by walking back from a point on it, down to a lower bound. The
 * reflection search first drops to half height and then uses the same walk to reach the foot.
 */
#include "analysis/EdgeSearch.h"

#include "analysis/LevelSearches.h"
#include "analysis/TraceAccess.h"

int32_t FindEdgeBackward(const TSorData& d, int32_t p, int32_t lower, double x)
{
  const float xs = static_cast<float>(2 * x);
  const float xh = static_cast<float>(0.5 * x);
  if (p < lower)
    return lower;
  if (p <= lower + 1)
    return p;
  const auto L = [&](int32_t i) { return LevelAtPointF(d, i); };
  float dPrev = 0;
  int32_t i = p;
  for (;;) {
    const float dd = L(i) - L(i - 1);
    bool stepDown = false;
    if (dd > 0 && dd < x) {
      // A small rise counts only when an earlier point stands as high as i - 1.
      bool found = false;
      for (int32_t j = i - 2; j >= lower && !found; --j)
        found = L(j) >= L(i - 1);
      stepDown = !found;
    }
    if (!stepDown) {
      if (dd <= xh) {
        if (L(i - 2) + xh > dd + L(i))
          return i;
        if (L(i + 1) - L(i) > (dd + x) * 10 && L(i - 1) - L(i - 2) <= xs)
          return i - 1;
      }
      // A flat step right after a rise of 2 x or more does not end the walk here.
      if (dd <= x && dPrev < xs)
        return i;
    }
    dPrev = dd;
    --i;
    // The walk never passes the lower bound.
    if (i <= lower + 1)
      return i;
  }
}

int32_t FindReflectionStart(const TSorData& d, int32_t p, int32_t q)
{
  const double lp = LevelAtPointF(d, p);
  const double lq = LevelAtPointF(d, q);
  if (lp > lq)
    return p;
  // Levels of -20 at p and -10 at q start the walk at the last point below -15.
  const double m = (lp + lq) / 2;
  return FindEdgeBackward(d, FindLevelBelowBackward(d, q, m, 0), p, 0.0);
}
