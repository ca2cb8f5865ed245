/*
 * Turns a trace's stored points and events into times, distances and levels. Two time scales meet
 * here: the one FxdParams works in, and the one counted from the user-offset origin; the start,
 * end and point conversions shift between them by getUserOffsetTime. Distances depend on the group
 * index GI, and an index of 0 yields NaN. The blocks are members of the object, while the base
 * class holds pointers to them for reading and writing.
 */
#include "common/sor/SorData.h"

#include <cmath>
#include <limits>

#include "sor/SorDistance.h"

namespace Quendor::Sor {

double timeToDistance(double t, double n)
{
  if (n == 0)
    return std::numeric_limits<double>::quiet_NaN();
  return SorDistance::KmOfTime(t, n);
}

double distanceToTime(double d, double n)
{
  if (n == 0)
    return std::numeric_limits<double>::quiet_NaN();
  return SorDistance::TimeOfKmLightFirst(d, n);
}

SorData::SorData()
{
  // The order of registration is the order in the map and in the written file, with Cksum last.
  addBlock(GenParams);
  addBlock(SupParams);
  addBlock(FxdParams);
  addBlock(KeyEvents);
  addBlock(LnkParams);
  addBlock(DataPts);
  addBlock(Cksum);
}

void SorData::onBlocksLoaded()
{
  double lowest = 0;
  DataPts.getMinMax(0, static_cast<uint32_t>(DataPts.getTndp()), &lowest);
  m_LowestLevel = lowest;
  m_HighestLevel = 0;
}

double SorData::getUserOffsetTime() const
{
  // A negative offset is this maker's own way of writing the same origin.
  return std::fabs(static_cast<double>(GenParams.UO));
}

double SorData::positionToTime(int32_t position) const
{
  // With UO = 500 or -500, a stored 1200 on the time axis becomes 700; otherwise it stays 1200.
  return positionsOnTimeAxis() ? position - getUserOffsetTime() : position;
}

double SorData::getStartTime() const { return FxdParams.pointToTime(0) - getUserOffsetTime(); }

double SorData::getEndTime() const { return FxdParams.pointToTime(FxdParams.getTotalPoints()) - getUserOffsetTime(); }

double SorData::timeToDistance(double t) const
{
  if (FxdParams.GI == 0)
    return std::numeric_limits<double>::quiet_NaN();
  // km per 100 ps at the refractive index GI / 100000
  return SorDistance::KmOfTime(t, SorDistance::GroupIndex(FxdParams.GI));
}

double SorData::distanceToTime(double d) const
{
  if (FxdParams.GI == 0)
    return std::numeric_limits<double>::quiet_NaN();
  return SorDistance::TimeOfKmLightFirst(d, SorDistance::GroupIndex(FxdParams.GI));
}

double SorData::timeToPoint(double t) const { return FxdParams.timeToPoint(t + getUserOffsetTime()); }

double SorData::getLevelAtTime(double t) const
{
  const double point = timeToPoint(t);
  // NaN or infinity has no point index, so the largest unsigned index stands in for it.
  if (!std::isfinite(point))
    return getLevel(0xFFFFFFFFu);
  // Before the first point the index -1, as unsigned, lies beyond the trace;
  // so does a far position either way, saturated.
  const int32_t index = SorBlockFixedParameters::pointIndex(point);
  return getLevel(static_cast<uint32_t>(index));
}

uint32_t SorData::getAveragesCount() const { return static_cast<uint32_t>(FxdParams.NAV); }

bool SorData::setAveragesCount(uint32_t n)
{
  // NAV is a signed 32-bit field: 2147483647 still fits, one more would turn negative.
  if (n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    return false;
  FxdParams.NAV = static_cast<int32_t>(n);
  return true;
}

void SorData::assign(const SorData& other)
{
  if (&other == this)
    return;
  // The base copy comes first because it passes the blocks through their file layout and
  // recomputes the levels; the member copies after it then put the exact values in place.
  SorDataBase::assign(other);
  GenParams = other.GenParams;
  SupParams = other.SupParams;
  FxdParams = other.FxdParams;
  KeyEvents = other.KeyEvents;
  LnkParams = other.LnkParams;
  DataPts = other.DataPts;
  Cksum = other.Cksum;
  m_LowestLevel = other.m_LowestLevel;
  m_HighestLevel = other.m_HighestLevel;
}

double getTotalLoss(const SorData& trace)
{
  const int32_t n = trace.KeyEvents.getTnke();
  double total = 0;
  for (int32_t i = 1; i < n; ++i) {
    const SorBlockKeyEventsElement event = trace.KeyEvents.getKeyEvent(static_cast<uint32_t>(i));
    const SorBlockKeyEventsElement previous = trace.KeyEvents.getKeyEvent(static_cast<uint32_t>(i - 1));
    // ACI 200 over 5 km with EL 50 adds 0.2 * 5 + 0.05 = 1.05 dB.
    total +=
        event.ACI / 1000.0 * (trace.timeToDistance(event.EPT) - trace.timeToDistance(previous.EPT)) + event.EL / 1000.0;
  }
  return total;
}

}  // namespace Quendor::Sor
