// Small accessors of the trace model that every analysis operation uses:
// unit conversions of thresholds and event fields, single-point levels,
// point/time/distance conversions and the 5 x log10 level scale.
// Times in 100 ps (one-way), levels in dB, distances in km, n = GI x 1e-5.
#pragma once

#include <cstdint>

#include "sor/SorLinearPointsView.h"
#include "sor/TQdArray.h"
#include "sor/TSorData.h"

// Level of a point outside the trace.
constexpr double AnalysisLevelOutside = -65.5;

// Longest window or zone of the detection, points: no trace needs more, and
// a hostile pulse, spacing or response gives a billion, whose multiples
// pass int's range.
constexpr int32_t AnalysisMaxWindow = 1 << 20;

// Truncation toward zero held to +-1e9, a range any point count or time
// of a trace fits in; NaN gives 0. Hostile fields reach far beyond int.
int32_t TruncHeld(double v);

double TimeToKm(double t, double n);
double KmToTime(double d, double n);
// A pulse width in ns as a duration in time units.
double PulseNsToTime(double w);
double DbToRatio(double x);
// 0 for a ratio that is not positive.
double RatioToDb(double r);

// Fixed parameters. The setters clamp to the field's range instead of
// letting the 16-bit value wrap.
double GetNoiseFloor(const TSorBlockFixedParameters& fp);
double GetPointSpacingOfGroup(const TSorBlockFixedParameters& fp, int32_t i);
double GetLossThreshold(const TSorBlockFixedParameters& fp);
void SetLossThreshold(TSorBlockFixedParameters& fp, double x);
double GetReflectanceThreshold(const TSorBlockFixedParameters& fp);
void SetReflectanceThreshold(TSorBlockFixedParameters& fp, double x);
double GetEndThreshold(const TSorBlockFixedParameters& fp);
void SetEndThreshold(TSorBlockFixedParameters& fp, double x);
double TimeToDistance(const TSorBlockFixedParameters& fp, double t);
double DistanceToTime(const TSorBlockFixedParameters& fp, double d);
double GetPulseDurationAt(const TSorBlockFixedParameters& fp, double t);

// Key events.
double GetAci(const TSorBlockKeyEvents1E& e);
void SetAci(TSorBlockKeyEvents1E& e, double x);
double GetLoss(const TSorBlockKeyEvents1E& e);
// ReadLoss keeps the full loss; EL is limited to the 16-bit range.
void SetLoss(TSorBlockKeyEvents1E& e, double x);
double GetReflectance(const TSorBlockKeyEvents1E& e);
void SetReflectance(TSorBlockKeyEvents1E& e, double x);
bool IsEndEvent(const TSorBlockKeyEvents1E& e);
double GetEndToEndLoss(const TSorBlockKeyEvents& k);
void SetEndToEndLoss(TSorBlockKeyEvents& k, double x);

// Data points.
int32_t GetPointCount(const TSorBlockDataPoints1SF& group);
// Point count of the first group; 0 without one.
int32_t GetPointCount(const TSorBlockDataPoints& points);
TSorBlockDataPoints1SF* GetFirstGroup(const TSorBlockDataPoints& points);

// Maker parameters.
double GetMaxLevel(const TSorBlockZRVParameters& z);
double GetCtThreshold(const TSorBlockZRVParameters& z);
void SetCtThreshold(TSorBlockZRVParameters& z, double x);
bool IsTemperatureTrace(const TSorBlockZRVParameters& z);

// Trace. Points outside [0, point count of the first group) read -65.5 dB.
int32_t GetPointCount(const TSorData& d);
// Time after the last point held, whatever count the block declares.
double HeldEndTime(const TSorData& d);
// The points held less a closing run of one code: some instruments store
// the region after the end so, and a floor or a noise taken there is none.
int32_t VaryingPointCount(const TSorData& d);
// The part of the point range [first, end) that a sum over it walks point
// by point: the points held and the first 65536 on either side of them, as
// far as any real trace's markers reach. The rest reads the outside level
// throughout and is summed whole, so that hostile markers a billion points
// away cost nothing.
struct WalkedPoints {
  int64_t first = 0, end = 0;
};
WalkedPoints PointsWalked(const TSorData& d, int64_t first, int64_t end);
// Inline: the analysis reads single levels in all its inner loops.
inline float LevelAtPointF(const TSorData& d, int32_t i)
{
  const TSorBlockDataPoints& points = *d.DataPoints;
  if (i < 0 || points.Groups.Count() == 0 || i >= points.Groups.At(0)->Count())
    return static_cast<float>(AnalysisLevelOutside);
  return points.GetLevel(i);
}
inline double LevelAtPoint(const TSorData& d, int32_t i) { return LevelAtPointF(d, i); }
// The held levels, indexed by point, when every point of [first, end) is
// held (LevelAtPointF gives them there); nullptr when some are not: a loop
// over a stretch checks it once instead of at every point.
inline const float* HeldLevels(const TSorData& d, int32_t first, int32_t end)
{
  const TSorBlockDataPoints& points = *d.DataPoints;
  if (first < 0 || first > end || points.Groups.Count() == 0 || end > points.Groups.At(0)->Count() ||
      static_cast<size_t>(end) > points.Levels.size())
    return nullptr;
  return points.Levels.data();
}
// Calls body with a reader of the levels of [first, end): straight from
// the held levels when they hold every such point, else point by point.
template <class Body>
decltype(auto) ReadLevels(const TSorData& d, int32_t first, int32_t end, Body&& body)
{
  if (const float* held = HeldLevels(d, first, end))
    return body([held](int32_t i) { return held[i]; });
  return body([&d](int32_t i) { return LevelAtPointF(d, i); });
}
double LinearValueAtPoint(const TSorData& d, int32_t i);
double PointToDistanceNoOffset(const TSorData& d, int32_t i);
double TimeToDistanceNoOffset(const TSorData& d, double t);
double DistanceToTimeNoOffset(const TSorData& d, double km);
double DistanceToPoint(const TSorData& d, double km);
double DistanceToPointNoOffset(const TSorData& d, double km);
// The point of a distance (no user offset), truncated.
inline int32_t PointOfKm(const TSorData& d, double km) { return TruncHeld(DistanceToPointNoOffset(d, km)); }
// Points that the pulse at time 0 spans, rounded up; 0 without a point
// spacing.
int32_t PulsePointsAtStart(const TSorData& d);
// Whether a line's fall (dB/km) is one a fibre of the trace's wavelength
// shows (a long wavelength's without a trace).
bool IsPlausibleFibreAttenuation(const TSorData* d, double dbPerKm);
double LevelAtDistanceKm(const TSorData& d, double km);
double GetLowestLevel(const TSorData& d);
double GetHighestLevel(const TSorData& d);
void SetLowestLevel(TSorData& d, double level);
void SetHighestLevel(TSorData& d, double level);
// The trace's in-memory "LINF" linear points, read without a copy where
// they are the values of its samples; empty without any.
SorLinearPointsView GetLinearPoints(const TSorData& d);
// Whether the trace holds a "LINF" linear-points item, even an empty one.
bool HasLinearPointsItem(const TSorData& d);
// The linear points are not held once the analysis is done with them, where
// they can be built again alike when next asked for.
void ReleaseLinearPoints(TSorData& d);

// Owning pointer array: insertion and removal by index.
// i is cut to 0..count; the item then stands at that position.
template <typename T>
void InsertAt(TQdArray<T>& array, T* item, int32_t i)
{
  array.Insert(i, item);
}

// Nothing on an empty array; i is cut to the last item, which is deleted
// when the array owns it.
template <typename T>
void RemoveAt(TQdArray<T>& array, int32_t i)
{
  array.Delete(i);
}

// Level at a distance of a / b km: the stored level of the point whose
// distance rounds to it in 1/b km, else interpolated; -65.5 for b = 0.
double LevelAtDistance(const TSorData& d, int32_t a, int32_t b);
// Effective number of bits of the acquisition; 0 without maker parameters
// or without averages.
double GetEnob(const TSorData& d);
// Data of the first embedded item so described (any case), or null.
void* GetEmbeddedData(const TSorData& d, const char* name);
