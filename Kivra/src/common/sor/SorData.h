// A trace with the seven standard blocks and its arithmetic: times in units
// of 100 ps, distances in km, levels in dB.
#pragma once

#include "common/sor/SorBlockCrc.h"
#include "common/sor/SorBlockDataPoints.h"
#include "common/sor/SorBlockFixedParameters.h"
#include "common/sor/SorBlockGeneralParameters.h"
#include "common/sor/SorBlockKeyEvents.h"
#include "common/sor/SorBlockLinkParameters.h"
#include "common/sor/SorBlockSupplierParameters.h"
#include "common/sor/SorDataBase.h"

namespace Quendor::Sor {

// Distance of a time at group index n (times 100000); no value (NaN) when n
// is 0.
double timeToDistance(double t, double n);
double distanceToTime(double d, double n);

class SorData : public SorDataBase {
public:
  SorData();

  // Lowest level over all points (0 for a trace without points); highest 0.
  void onBlocksLoaded() override;
  virtual double getStartDistance() const { return timeToDistance(getStartTime()); }
  virtual double getEndDistance() const { return timeToDistance(getEndTime()); }
  // Times count from the user-offset origin, which lies |UO| (100 ps) into
  // the trace: the first and the end point's times.
  virtual double getStartTime() const;
  virtual double getEndTime() const;
  // NaN when the group index is 0.
  virtual double timeToDistance(double t) const;
  virtual double distanceToTime(double d) const;
  virtual double distanceToPoint(double d) const { return timeToPoint(distanceToTime(d)); }
  virtual double timeToPoint(double t) const;
  // The time of an event, marker or landmark position as the file stores
  // it: other makers (and this system from the origin mark on) count them
  // from the user-offset origin; this system's earlier files hold them on
  // the trace's time axis (see positionsOnTimeAxis).
  double positionToTime(int32_t position) const;
  // Where the user-offset origin lies on the trace's time axis: |UO|.
  double getUserOffsetTime() const;
  // Whether the file holds its positions on the trace's time axis: only a
  // file with the maker's parameters can (ZrvSorData).
  virtual bool positionsOnTimeAxis() const { return false; }
  virtual double getLevel(uint32_t index) const { return DataPts.getLevel(index); }
  virtual double getLevelAtTime(double t) const;
  virtual uint32_t getAveragesCount() const;
  // False, and nothing changed, when the count does not fit NAV.
  virtual bool setAveragesCount(uint32_t n);

  // Copies the blocks exactly, with revisions and levels.
  void assign(const SorData& other);

  double getLowestLevel() const { return m_LowestLevel; }
  double getHighestLevel() const { return m_HighestLevel; }

  SorBlockGeneralParameters GenParams;
  SorBlockSupplierParameters SupParams;
  SorBlockFixedParameters FxdParams;
  SorBlockKeyEvents KeyEvents;
  SorBlockLinkParameters LnkParams;
  SorBlockDataPoints DataPts;
  SorBlockCrc Cksum;

private:
  double m_LowestLevel = 0;
  double m_HighestLevel = 0;
};

// Sum over the events from the second on of the lead-in loss and the event
// loss, dB; 0 with fewer than two events.
double getTotalLoss(const SorData& trace);

}  // namespace Quendor::Sor
