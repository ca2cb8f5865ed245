/*
 * Translates between the scaled integers in a trace's blocks and values in dB, km and time, and
 * answers questions about its points and levels. Setters pass through a clamping conversion so
 * that stored fields cannot wrap. Lookups of groups, spacings and embedded items return zero, null
 * or an empty view when there is nothing to find, and the functions built on them rely on that.
 */
#include "analysis/TraceAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/ArrayStatistics.h"
#include "sor/SorDistance.h"

namespace {

using SorDistance::KmPerTimeUnit;

// Truncation toward zero, limited to [lo, hi] so that a stored field never
// wraps; a value that is not a number stores 0.
int64_t TruncClamped(double v, int64_t lo, int64_t hi)
{
  // Must come before the limits: comparisons with NaN are false, so it would otherwise reach the
  // integer cast, which is undefined for it.
  if (std::isnan(v))
    return 0;
  if (v >= static_cast<double>(hi))
    return hi;
  if (v <= static_cast<double>(lo))
    return lo;
  return static_cast<int64_t>(v);
}

// Takes the limits from the target type: for uint16_t, 70000 stores 65535 and -3 stores 0.
template <typename T>
T TruncTo(double v)
{
  return static_cast<T>(TruncClamped(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

int32_t TruncHeld(double v)
{
  if (std::isnan(v))
    return 0;
  // The limit of 1e9 lies well inside int32_t, so callers can add small offsets, such as the p + 1
  // in LevelAtDistance, without overflow.
  return static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

double TimeToKm(double t, double n) { return SorDistance::KmOfTimeFolded(t, n); }
double KmToTime(double d, double n) { return SorDistance::TimeOfKm(d, n); }
double PulseNsToTime(double w) { return w * 5.0; }
// Five dB make a factor of ten: 5 dB gives 10, and RatioToDb turns 10 back into 5.
double DbToRatio(double x) { return std::pow(10.0, 0.2 * x); }
// A ratio of zero or less gives 0 dB, since its logarithm does not exist.
double RatioToDb(double r) { return r > 0 ? 5 * std::log10(r) : 0; }

double GetNoiseFloor(const TSorBlockFixedParameters& fp)
{
  // NFSF is a scale in thousandths, and zero means a scale of one: NF 20000 gives -20 dB both with
  // NFSF 1000 and with NFSF 0.
  if (fp.NFSF != 0)
    return -static_cast<double>(fp.NF) * fp.NFSF * 1e-6;
  return -static_cast<double>(fp.NF) * 0.001;
}

double GetPointSpacingOfGroup(const TSorBlockFixedParameters& fp, int32_t i)
{
  // The zero returned here is what PulsePointsAtStart tests before it divides by the spacing.
  if (i < 0 || static_cast<size_t>(i) >= fp.DS.size())
    return 0;
  return fp.DS[static_cast<size_t>(i)] * 0.0001;
}

double GetLossThreshold(const TSorBlockFixedParameters& fp) { return fp.LT * 0.001; }
// The added half rounds to the nearest thousandth: 0.0456 becomes 46.1 and stores 46. A negative
// threshold stores 0.
void SetLossThreshold(TSorBlockFixedParameters& fp, double x) { fp.LT = TruncTo<uint16_t>(x * 1000 + 0.5); }
double GetReflectanceThreshold(const TSorBlockFixedParameters& fp) { return -fp.RT * 0.001; }
// The field holds the magnitude of a negative value: -60 dB stores 60000 and reads back as -60.
// Anything below -65.535 dB is held at 65535.
void SetReflectanceThreshold(TSorBlockFixedParameters& fp, double x) { fp.RT = TruncTo<uint16_t>(0.5 - x * 1000); }
double GetEndThreshold(const TSorBlockFixedParameters& fp) { return fp.ET * 0.001; }
void SetEndThreshold(TSorBlockFixedParameters& fp, double x) { fp.ET = TruncTo<uint16_t>(x * 1000 + 0.5); }

double TimeToDistance(const TSorBlockFixedParameters& fp, double t) { return t / fp.GetGroupIndex() * KmPerTimeUnit; }

double DistanceToTime(const TSorBlockFixedParameters& fp, double d) { return d / (KmPerTimeUnit / fp.GetGroupIndex()); }

double GetPulseDurationAt(const TSorBlockFixedParameters& fp, double t)
{
  if (fp.PWU.empty())
    return 0;
  return 5.0 * fp.GetPulseWidthAtTime(t);
}

double GetAci(const TSorBlockKeyEvents1E& e) { return e.ACI * 0.001; }
// Cuts toward zero without the half that the thresholds add, so 0.3456 stores 345.
void SetAci(TSorBlockKeyEvents1E& e, double x) { e.ACI = TruncTo<int16_t>(x * 1000); }
double GetLoss(const TSorBlockKeyEvents1E& e) { return e.ReadLoss * 0.001; }

// ReadLoss has the full range and is what GetLoss reads; EL is a 16-bit copy held at its limits. A
// loss of 40 dB stores 40000 in ReadLoss but 32767 in EL.
void SetLoss(TSorBlockKeyEvents1E& e, double x)
{
  e.ReadLoss = TruncTo<int32_t>(x * 1000);
  e.EL = static_cast<int16_t>(TruncClamped(e.ReadLoss, INT16_MIN, INT16_MAX));
}

double GetReflectance(const TSorBlockKeyEvents1E& e) { return e.ER * 0.001; }
void SetReflectance(TSorBlockKeyEvents1E& e, double x) { e.ER = TruncTo<int32_t>(x * 1000); }

bool IsEndEvent(const TSorBlockKeyEvents1E& e)
{
  // The deciding character is the second of the code, so a shorter code cannot mark an end.
  if (e.EC.Length() < 2)
    return false;
  const char c = e.EC.c_str()[1];
  return c == 'E' || c == 'D' || c == 'O';
}

double GetEndToEndLoss(const TSorBlockKeyEvents& k) { return k.EEL * 0.001; }
void SetEndToEndLoss(TSorBlockKeyEvents& k, double x) { k.EEL = TruncTo<int32_t>(x * 1000); }

int32_t GetPointCount(const TSorBlockDataPoints1SF& group) { return group.Count(); }

int32_t GetPointCount(const TSorBlockDataPoints& points)
{
  // Only the first group is counted; further groups do not add to the result.
  const TSorBlockDataPoints1SF* first = GetFirstGroup(points);
  return first != nullptr ? first->Count() : 0;
}

TSorBlockDataPoints1SF* GetFirstGroup(const TSorBlockDataPoints& points)
{
  return points.Groups.Count() > 0 ? points.Groups.At(0) : nullptr;
}

double GetMaxLevel(const TSorBlockZRVParameters& z) { return z.GetFloor(); }
double GetCtThreshold(const TSorBlockZRVParameters& z) { return z.CT * 0.001; }
void SetCtThreshold(TSorBlockZRVParameters& z, double x) { z.CT = TruncTo<uint16_t>(x * 1000 + 0.5); }
bool IsTemperatureTrace(const TSorBlockZRVParameters& z) { return z.GetTraceKind() == 2; }

int32_t GetPointCount(const TSorData& d) { return GetPointCount(*d.DataPoints); }

// The index equals the count, so this is the time one step after the last point.
double HeldEndTime(const TSorData& d) { return d.PointToTime(GetPointCount(d)); }

namespace {

// The points before k change by hundredths of a dB from one to the next,
// most of them: a signal, not noise.
bool SmoothBefore(const TSorData& d, int32_t k)
{
  constexpr int32_t Span = 256;
  constexpr double Smooth = 0.01;
  // Starts no lower than 1 because each step also reads the point before it.
  const int32_t a = std::max(k - Span, 1);
  // With fewer than 16 steps nothing is judged smooth, and VaryingPointCount then cuts the run
  // off.
  if (k - a < 16)
    return false;
  std::vector<double> steps;
  steps.reserve(static_cast<size_t>(k - a));
  for (int32_t i = a; i < k; ++i)
    steps.push_back(std::fabs(LevelAtPointF(d, i) - LevelAtPointF(d, i - 1)));
  // The median keeps a few large steps, as at events, from hiding an otherwise smooth stretch.
  return MedianInPlace(steps) < Smooth;
}

}  // namespace

// Gives the number of points before a long run of equal values at the end, or the full count when
// that run belongs to the trace. With 1000 noisy points of which the last 200 are equal, k stops
// at 800 and 800 is returned.
int32_t VaryingPointCount(const TSorData& d)
{
  // Runs this long do not arise from noise, however coarse the converter.
  constexpr int32_t FlatRun = 32;
  const TSorBlockDataPoints1SF* group = GetFirstGroup(*d.DataPoints);
  const int32_t n = GetPointCount(d);
  if (group == nullptr || n <= FlatRun)
    return n;
  const std::vector<uint16_t>& p = group->Points;
  // The stated count may exceed the points stored, so indexing is bound by the smaller. With no
  // points stored the loop is not entered and the full count is returned.
  const int32_t held = std::min(n, static_cast<int32_t>(p.size()));
  int32_t k = held - 1;
  while (k > 0 && p[static_cast<size_t>(k - 1)] == p[static_cast<size_t>(held - 1)])
    --k;
  // A run that is most of the trace is what the trace holds, not a stored
  // region after it.
  if (held - k < FlatRun || k < held - k)
    return n;
  // A trace without noise falls from the fibre straight into its floor:
  // the run is that floor, not a region stored after the noise.
  return SmoothBefore(d, k) ? n : k;
}

// Cuts a range of indices to the trace plus a margin on both sides, so that loops over far-off
// limits stay bounded. For 10000 points, -1000000 to 1000000 becomes -65536 to 75536. A range
// whose end lies before its start becomes empty at first.
WalkedPoints PointsWalked(const TSorData& d, int64_t first, int64_t end)
{
  constexpr int64_t Margin = 65536;
  WalkedPoints w;
  w.first = std::clamp<int64_t>(-Margin, first, std::max(first, end));
  w.end = std::clamp<int64_t>(static_cast<int64_t>(GetPointCount(d)) + Margin, w.first, std::max(w.first, end));
  return w;
}

double LinearValueAtPoint(const TSorData& d, int32_t i)
{
  return d.ZRVParameters->LinearValue(LevelAtPoint(d, i), false);
}

double PointToDistanceNoOffset(const TSorData& d, int32_t i)
{
  return d.PointToTime(i) / d.GroupIndex() * KmPerTimeUnit;
}

double TimeToDistanceNoOffset(const TSorData& d, double t) { return t / d.GroupIndex() * KmPerTimeUnit; }
double DistanceToTimeNoOffset(const TSorData& d, double km) { return km / (KmPerTimeUnit / d.GroupIndex()); }
double DistanceToPoint(const TSorData& d, double km) { return d.TimeToPoint(d.DistanceToTime(km)); }
double DistanceToPointNoOffset(const TSorData& d, double km) { return d.TimeToPoint(DistanceToTimeNoOffset(d, km)); }

bool IsPlausibleFibreAttenuation(const TSorData* d, double dbPerKm)
{
  // A null trace gets the stricter limit. At 3 dB/km, NW 850 passes and NW 1310 does not; the
  // slightly negative lower bound admits a section that seems to rise a little.
  const bool shortWave = d != nullptr && d->GeneralParameters->NW < 1000;
  return dbPerKm > -0.5 && dbPerKm < (shortWave ? 5.0 : 2.0);
}

int32_t PulsePointsAtStart(const TSorData& d)
{
  const double spacing = GetPointSpacingOfGroup(*d.FixedParameters, 0);
  // A part of a point counts as a whole one: a duration of 500 at a spacing of 40 is 12.5 and
  // gives 13.
  return spacing > 0 ? TruncHeld(std::ceil(GetPulseDurationAt(*d.FixedParameters, 0) / spacing)) : 0;
}
double LevelAtDistanceKm(const TSorData& d, double km) { return d.LevelAtTime(d.DistanceToTime(km), true); }
double GetLowestLevel(const TSorData& d) { return d.LowestLevel; }
double GetHighestLevel(const TSorData& d) { return d.HighestLevel; }
void SetLowestLevel(TSorData& d, double level) { d.LowestLevel = level; }
void SetHighestLevel(TSorData& d, double level) { d.HighestLevel = level; }

namespace {

const TEmbData1E* LinearPointsItem(const TSorData& d)
{
  if (!d.EmbData)
    return nullptr;
  const TEmbData1E* item = d.EmbData->FindItem("LINF");
  // Name and kind must both match; an item called LINF of another kind counts as absent.
  return item != nullptr && item->GetKind() == TEmbData1E::DataLinearPoints ? item : nullptr;
}

}  // namespace

SorLinearPointsView GetLinearPoints(const TSorData& d)
{
  const TEmbData1E* item = LinearPointsItem(d);
  return item != nullptr ? item->LinearPointsView() : SorLinearPointsView();
}

bool HasLinearPointsItem(const TSorData& d) { return LinearPointsItem(d) != nullptr; }

void ReleaseLinearPoints(TSorData& d)
{
  if (d.EmbData && d.ZRVParameters)
    d.ReleaseLinearPoints();
}

// Takes the distance as the fraction a / b km. If a is what a neighbouring point's distance rounds
// to in units of 1 / b, that point's own level is returned; otherwise the level is taken at the
// time. With b = 1000 and a = 1234, a point at 1.2338 km matches.
double LevelAtDistance(const TSorData& d, int32_t a, int32_t b)
{
  if (b == 0)
    return AnalysisLevelOutside;
  const double km = static_cast<double>(a) / b;
  const double t =
      SorDistance::TimeOfKmUnitFirst(km, SorDistance::GroupIndex(d.FixedParameters->GI)) + d.GeneralParameters->UO;
  const int32_t p = TruncHeld(d.TimeToPoint(t));
  const auto rounded = [&](int32_t i) { return static_cast<int64_t>(d.PointToDistance(i) * b + 0.5); };
  if (a == rounded(p))
    return LevelAtPoint(d, p);
  // Truncation to an index can land one point short, so the next point is tried too.
  if (a == rounded(p + 1))
    return LevelAtPoint(d, p + 1);
  return d.LevelAtTime(t, true);
}

double GetEnob(const TSorData& d)
{
  if (!d.ZRVParameters)
    return 0;
  const uint16_t snl = static_cast<uint16_t>(d.ZRVParameters->SNL);
  const uint16_t po = d.FixedParameters->PO;
  const int64_t nav = d.FixedParameters->NAV;
  const int64_t nasf = d.ZRVParameters->NASF;
  // The smaller of the two counts is used, and zero or less ends the calculation before the
  // division by its root.
  const int64_t averages = nav < nasf ? nav : nasf;
  if (averages <= 0)
    return 0;
  // The level difference becomes a ratio, is divided by the root of the averages and is expressed
  // in bits. A difference of 25 dB is 100000, about 16.6 bits with one average and 15.6 with four.
  return std::log2(std::pow(10.0, (snl * 0.001 - po * 0.001) / 5) / std::sqrt(static_cast<double>(averages)));
}

void* GetEmbeddedData(const TSorData& d, const char* name)
{
  if (!d.EmbData || name == nullptr)
    return nullptr;
  TEmbData1E* item = d.EmbData->FindItem(name);
  return item != nullptr ? item->GetData() : nullptr;
}
