// The operations of a trace that combine several blocks: points, times and
// distances, levels at a time, the display level range, the user offset,
// the linear points, and defaults of named monitoring parameters.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

// A fractional point index truncated and held to int's range, NaN giving 0:
// hostile time bases put times billions of points away.
int32_t PointIndexOf(double p)
{
  if (std::isnan(p))
    return 0;
  return static_cast<int32_t>(std::clamp(p, -2147483648.0, 2147483647.0));
}

}  // namespace

double TSorData::GroupIndex() const { return FixedParameters->GI * 0.00001; }

double TSorData::PointToTime(int32_t i) const { return FixedParameters->PointToTime(i); }

double TSorData::PointToDistance(int32_t i) const
{
  // km: (t - UO) x c / n, times in 100 ps.
  return SorDistance::KmOfTimeLightAfter(PointToTime(i) - GeneralParameters->UO, GroupIndex());
}

double TSorData::TimeToPoint(double t) const { return FixedParameters->TimeToPoint(t); }

double TSorData::TimeToDistance(double t) const
{
  return SorDistance::KmOfTime(t - GeneralParameters->UO, GroupIndex());
}

double TSorData::DistanceToTime(double d) const
{
  return SorDistance::TimeOfKmLightFirst(d, GroupIndex()) + GeneralParameters->UO;
}

double TSorData::GetStartTime() const { return PointToTime(0); }

double TSorData::GetEndTime() const { return PointToTime(FixedParameters->GetPointsCount()); }

double TSorData::LevelAtTime(double t, bool interpolate) const
{
  // Two points before the data or one past it every level is the outside
  // one, however far a hostile time base puts the time.
  const double p = std::clamp(TimeToPoint(t), -2.0, static_cast<double>(DataPoints->Levels.size()) + 1);
  const int32_t i = PointIndexOf(p);
  if (!interpolate)
    return DataPoints->GetLevel(i);
  return (i + 1 - p) * DataPoints->GetLevel(i) + (p - i) * DataPoints->GetLevel(i + 1);
}

float TSorData::LevelStatistics(double t1, double t2, float& lowest, float& highest) const
{
  const int32_t p1 = PointIndexOf(TimeToPoint(t1));
  const int32_t p2 = PointIndexOf(TimeToPoint(t2));
  int32_t lowestIndex = 0;
  int32_t highestIndex = 0;
  return DataPoints->RangeStatistics(p1, p2, lowest, lowestIndex, highest, highestIndex);
}

double TSorData::GetPulseWidthAtTime(double t) const
{
  const TSorBlockFixedParameters& fixed = *FixedParameters;
  // Without pulse widths there is no width to give.
  if (fixed.TPW <= 0 || fixed.PWU.empty())
    return 0;
  const int64_t point = fixed.WholePointAtTime(t);
  size_t group = fixed.PWU.size() - 1;
  int64_t sum = 0;
  for (size_t g = 0; g < fixed.NPPW.size() && g < fixed.PWU.size(); ++g) {
    sum += fixed.NPPW[g];
    if (sum > point) {
      group = g;
      break;
    }
  }
  if (group != 0)
    return fixed.PWU[group];
  // The first group's width, or the acquisition's own (0.2 ns units) for
  // the short pulses.
  if (ZRVParameters->ATP0 != 0 && fixed.PWU[0] <= 12000)
    return ZRVParameters->ATP0 * 0.2;
  return fixed.PWU[0];
}

double TSorData::GetSmoothedLevel(int32_t i) const
{
  const int32_t n = DataPoints->GetPointsCount();
  if (i < 0 || i >= n)
    return 0;
  if (i == 0 || i == n - 1)
    return DataPoints->GetLevel(i);
  return (static_cast<double>(DataPoints->GetLevel(i - 1)) + DataPoints->GetLevel(i) + DataPoints->GetLevel(i + 1)) / 3;
}

double TSorData::FindMaxLevel(double t1, double t2, double& tOut) const
{
  const int32_t first = PointIndexOf(TimeToPoint(t1));
  const int32_t end = PointIndexOf(TimeToPoint(t2));
  int32_t best = 0;
  const double bestLevel = DataPoints->FindHighest(first, end, best);
  tOut = static_cast<double>(static_cast<int64_t>(PointToTime(best)));
  return bestLevel;
}

int32_t TSorData::ComputeLevelRange()
{
  return SetLevelRange(ZRVParameters->MAX == 0 ? DataPoints->GetMinLevel() : 0.0f);
}

int32_t TSorData::SetLevelRange(float lowest)
{
  const int32_t kind = ZRVParameters->GetTraceKind();
  if (ZRVParameters->MAX != 0) {
    // The product as a 32-bit integer, then dB.
    const int32_t product = static_cast<int32_t>(static_cast<int64_t>(ZRVParameters->Scale) * ZRVParameters->MAX);
    LowestLevel = -product * 1e-6;
  } else {
    LowestLevel = lowest;
  }
  HighestLevel = 0;
  if (kind == SorTraceTemperature) {
    LowestLevel = -60;
    HighestLevel = 140;
  }
  return kind;
}

void TSorData::ShiftPositions(int32_t shift)
{
  if (shift == 0)
    return;
  // Wraps like the 32-bit fields, so that a shift and its inverse always
  // give the stored values back.
  auto move = [shift](int32_t& position) {
    position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(shift));
  };
  for (int32_t i = 0; i < KeyEvents->Events.Count(); ++i) {
    TSorBlockKeyEvents1E* event = KeyEvents->Events.At(i);
    for (int32_t* position : {&event->EPT, &event->ML0, &event->ML1, &event->ML2, &event->ML3, &event->ML4})
      move(*position);
  }
  for (int32_t i = 0; i < ZRVEvents->Events.Count(); ++i) {
    TSorBlockZRVEvents1E* event = ZRVEvents->Events.At(i);
    for (int32_t* position : {&event->ML0, &event->ML1, &event->ML2})
      move(*position);
  }
  for (int32_t i = 0; i < LinkParameters->Landmarks.Count(); ++i)
    move(LinkParameters->Landmarks.At(i)->LML);
}

void TSorData::ApplyUserOffset() { MovePositionsOntoTimeAxis(); }

int32_t TSorData::MovePositionsOntoTimeAxis()
{
  const int32_t uo = GeneralParameters->UO;
  const bool fromOrigin = PositionsFromOrigin;
  PositionsFromOrigin = false;
  if (uo < 0) {
    // The maker's own convention: a negative offset, positions counted from
    // its origin. The most negative one has no positive counterpart and
    // takes the largest, so that the offset read back stays positive.
    const int32_t shift = uo == INT32_MIN ? INT32_MAX : -uo;
    GeneralParameters->UO = shift;
    ShiftPositions(shift);
    return shift;
  }
  if (uo > 0 && fromOrigin) {
    ShiftPositions(uo);
    return uo;
  }
  return 0;
}

int32_t TSorData::BuildLinearPoints()
{
  const int32_t n = DeferLinearPoints();
  if (TEmbData1E* item = EmbData->FindItem("LINF"); item != nullptr && item->HasPendingLinearPoints())
    item->ReadLinearPoints();
  return n;
}

bool TSorData::ReleaseLinearPoints()
{
  TEmbData1E* item = EmbData->FindItem("LINF");
  if (item == nullptr || item->GetKind() != TEmbData1E::DataLinearPoints)
    return false;
  if (item->HasPendingLinearPoints() || item->ReleaseLinearPoints())
    return true;
  // Points of the item's own (built, or samples kept when their levels
  // changed) go when a block's levels give them alike.
  const SorLinearPointsView held = item->LinearPointsView();
  for (TSorBlockDataPoints* points : {AltDataPoints.get(), DataPoints.get()}) {
    if (points == nullptr)
      continue;
    auto source =
        std::make_shared<SorLinearPointsSource>(*item, *points, static_cast<int32_t>(held.size()),
                                                ZRVParameters->GetFloor(), ZRVParameters->GetBelowFloorFactor());
    if (!source->Gives(held))
      continue;
    item->SetLinearPointsSource(source);
    points->AddDependent(std::move(source));
    return true;
  }
  return false;
}

int32_t TSorData::DeferLinearPoints()
{
  const int32_t n = DataPoints->GetPointsCount();
  if (ZRVParameters->GetTraceKind() == SorTraceTemperature)
    return n;
  if (ZRVParameters->MAX == 0)
    ZRVParameters->SetMaxLevel(DataPoints->GetMinLevel());
  TEmbData1E* item = EmbData->FindItem("LINF");
  if (item == nullptr) {
    item = new TEmbData1E();
    item->Description = "LINF";
    EmbData->Add(item);
  }
  // Kept in memory only.
  item->WriteFlag = false;
  if (n <= 0) {
    item->SetLinearPoints(0);
    return n;
  }
  // Built from the levels and the level scale as they stand now, when first
  // asked for.
  auto source = std::make_shared<SorLinearPointsSource>(*item, *DataPoints, n, ZRVParameters->GetFloor(),
                                                        ZRVParameters->GetBelowFloorFactor());
  item->SetLinearPointsSource(source);
  DataPoints->AddDependent(std::move(source));
  return n;
}

int32_t TSorData::GetWrittenSize()
{
  TSorFile counter("vw");
  Write(counter);
  return static_cast<int32_t>(counter.Tell());
}

int32_t TSorData::WriteToFile(const char* path, const char* mode)
{
  std::string why;
  return WriteToFile(path, mode, why);
}

int32_t TSorData::WriteToFile(const char* path, const char* mode, std::string& why)
{
  TSorFile stream(mode, path);
  if (stream.GetStatus() == SorStatusOk)
    Write(stream);
  const int32_t status = stream.Close();
  if (status != SorStatusOk)
    why = stream.GetFailureText();
  return status;
}

bool GetDefaultUniversalParameter(double& out, const TString& name, const TSorData* trace)
{
  if (trace == nullptr)
    return false;
  if (name.Equals("EvtDetectDeltaLen")) {
    // Five pulse lengths in km (the last factor is 299792.5 / 3e10).
    out = trace->GetPulseWidthAtTime(0) * 5 / trace->GroupIndex() * 9.993083333333334e-6;
    return true;
  }
  if (name.Equals("EvtRDetectDeltaLen")) {
    out = trace->FixedParameters->GetPointSpacing() * 3;
    return true;
  }
  if (name.Equals("NoLinkDistance")) {
    // km by the first pulse width, ns.
    struct Step {
      double widthAtMost;
      double distance;
    };
    static constexpr Step Steps[] = {{300, 0.5}, {1000, 1.0}, {3000, 1.5}, {10000, 2.5}};
    const double width = trace->GetPulseWidthAtTime(0);
    out = 5.0;
    for (const Step& step : Steps)
      if (width <= step.widthAtMost) {
        out = step.distance;
        break;
      }
    return true;
  }
  return false;
}
