#include "analysis/FloorLevel.h"

#include <algorithm>
#include <cmath>

#include "analysis/ArrayStatistics.h"
#include "analysis/FloorInWindow.h"
#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

// Writes f into NF/NFSF. A scale factor too fine (or not positive) for the
// 16-bit NF to reach f is set back to the default first, so that the block
// holds the level returned instead of one cut at the field's end.
double StoreFloor(TSorBlockFixedParameters& fp, double f)
{
  if (f >= -65.535 && (fp.NFSF <= 0 || -f / fp.NFSF * 1e6 > 65535))
    fp.NFSF = 1000;
  fp.SetNoiseFloor(f);
  return f;
}

// Lowest and highest level of the points held between two times; a time
// axis that runs back or wraps (a hostile block) must not send the window
// across billions of points that are not there.
void LevelRangeHeld(const TSorData& d, double t1, double t2, float& lowest, float& highest)
{
  const int32_t np = GetPointCount(d);
  const auto held = [&d, np](double t) { return std::clamp(TruncHeld(d.TimeToPoint(t)), 0, np); };
  int32_t lowestIndex = 0, highestIndex = 0;
  d.DataPoints->FindExtremes(held(t1), held(t2), lowest, lowestIndex, highest, highestIndex);
}

// Highest level of the points between two times.
double HighestBetween(const TSorData& d, double t1, double t2)
{
  double t = 0;
  return d.FindMaxLevel(t1, t2, t);
}

}  // namespace

double EstimateFloorLevel(TSorData& d)
{
  TSorBlockFixedParameters& fp = *d.FixedParameters;
  TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double gi = fp.GetGroupIndex();
  const double ds0 = fp.DS.empty() ? 0.0 : fp.DS[0] * 1e-4;
  // km per point; 0 for a trace without a time base.
  const double grain = gi > 0 ? ds0 / gi * SorDistance::KmPerTimeUnit : 0.0;
  double fa = 3.0;
  double adj = 0;
  // The windows lie in the points held, whatever count the block declares.
  const int32_t np = VaryingPointCount(d);
  const double tEnd = std::trunc(d.PointToTime(np));
  // An inverted scale factor of an old writer; 1e6 / 17 .. 1e6 / 31 would
  // not fit the signed 16-bit field, so it is held at its end.
  if (fp.NFSF >= 17 && fp.NFSF <= 100)
    fp.NFSF = static_cast<int16_t>(std::min(1000000 / fp.NFSF, 32767));

  const double nf0 = GetNoiseFloor(fp);
  const bool hasRecord = static_cast<int32_t>(z.SNL) * static_cast<int32_t>(z.MAX) != 0;
  double rec = hasRecord ? z.GetFloorLevel() : nf0;

  float r = 0;
  if (EstimateFloorInWindow(d, 0.98f, 1.0f, r, 1) != 0 && std::fabs(nf0 - r) > 1.5 && std::fabs(rec - r) > 1.5) {
    if (r > GetMaxLevel(z))
      rec = r;
    // The block always holds the level returned.
    return StoreFloor(fp, rec);
  }

  if (fp.PointToTime(np) < 0.99 * fp.AR && z.SNL != 0) {
    if (rec > nf0 + 0.5 && EstimateFloorInWindow(d, 0.98f, 1.0f, r, 0) != 0) {
      if (std::fabs(r - nf0) > 3.0 && std::fabs(r - rec) > 3.0)
        rec = r;
      else if (std::fabs(r - nf0) < std::fabs(r - rec))
        return nf0;
    }
    return StoreFloor(fp, rec);
  }

  float loEnd = 0, hiEnd = 0;
  LevelRangeHeld(d, 0.98 * tEnd, tEnd, loEnd, hiEnd);
  r = hiEnd;
  double st = -1;  // the step measure exists only without a noise record
  if (!hasRecord) {
    if (z.MAX != 0 && nf0 < hiEnd && nf0 - d.LowestLevel > 1.0)
      return nf0;
    z.SetMaxLevel(d.LowestLevel);  // Scale 2000 below -65.535 dB
    rec = hiEnd;
    float low = 0, high = 0;
    int32_t lowPos = 0, highPos = 0;
    st = MeasureLevelStep(d, TruncHeld(0.98 * np), np, np / 500 + 1, low, lowPos, high, highPos,
                          static_cast<float>(grain * TypicalAttenuation(d)));
  }
  const int32_t refine = hasRecord ? 0 : 1;
  float w = 0;
  if (EstimateFloorInWindow(d, 0.98f, 1.0f, w, refine) != 0)
    r = w;
  const float r0 = r;
  const double lim = GetMaxLevel(z);

  if (loEnd + 0.02 < lim && grain > 0 && grain < 0.0025) {
    adj = 0.4 * std::sqrt(0.0025 / grain / 2);
    fa = std::max(3.0 - adj, 0.5);
  }

  if (rec >= -65 && rec < -5 && rec <= r + fa && !(rec < r && (loEnd + r) / 2 + 3.0 > lim)) {
    if (std::fabs(rec - GetNoiseFloor(fp)) > 0.1)
      StoreFloor(fp, rec);
    return rec;
  }

  const float r95 = EstimateFloorInWindow(d, 0.95f, 1.0f, w, refine) != 0 ? w : r0;
  const float r90 = EstimateFloorInWindow(d, 0.9f, 0.95f, w, refine) != 0 ? w : r95;
  const float r80 = EstimateFloorInWindow(d, 0.8f, 0.9f, w, refine) != 0 ? w : r90;
  double x = r95;
  const auto near = [&](float v) { return std::fabs(nf0 - v) <= 2.5; };
  if (z.SNL == 0 && (near(r95) || near(r90) || near(r80))) {
    x = std::fabs(nf0 + 2.4 - r95) < std::fabs(nf0 - r95) ? nf0 + 2.4 : nf0;
  } else if (r95 >= r90 && r95 >= r80) {
    if (r95 - r90 >= 1.0f &&
        HighestBetween(d, 0.95 * tEnd / 2, tEnd / 2) > HighestBetween(d, 0.9 * tEnd / 2, 0.95 * tEnd / 2))
      x = r90;
  } else if (r90 >= r95 && r90 >= r80) {
    if (r90 - r95 < 1.0f)
      x = r90;
    else if (HighestBetween(d, 0.8 * tEnd / 2, 0.9 * tEnd / 2) > HighestBetween(d, 0.9 * tEnd / 2, 0.95 * tEnd / 2) &&
             HighestBetween(d, 1.6 * tEnd / 3, 1.8 * tEnd / 3) >
                 HighestBetween(d, 1.8 * tEnd / 3, 1.9 * tEnd / 3) + 3.0)
      x = r90;
  }

  double result = x + adj;
  if (!hasRecord && st >= 0 && st < 0.75)
    result = std::max(result - 1.5, lim + 0.3);
  if (result < lim + 2.4 && fp.PointToTime(np) > 0.95 * fp.AR && hasRecord)
    result = lim + 2.4;
  return StoreFloor(fp, result);
}
