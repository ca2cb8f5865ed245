// Linear ("LINF") points that wait to be built: the data-points block and
// the level scale they are built from. The embedded item that will hold them
// and the data-points block share this, so that the points are built from
// the levels as they stood when they were asked for: when the item is first
// asked for its points, or just before the block's levels change through its
// operations or the block goes away, whichever comes first. Reading a trace
// thus costs no linear conversion until someone uses the linear points.
#pragma once

#include <cstdint>
#include <memory>

class TEmbData1E;
class TSorBlockDataPoints;

class SorLinearPointsSource {
public:
  // floor and belowFloorFactor: the level scale of the maker parameters
  // (TSorBlockZRVParameters::LinearValueOnScale) at the time of the request.
  SorLinearPointsSource(TEmbData1E& item, const TSorBlockDataPoints& points, int32_t count, double floor,
                        int32_t belowFloorFactor);

  SorLinearPointsSource(const SorLinearPointsSource&) = delete;
  SorLinearPointsSource& operator=(const SorLinearPointsSource&) = delete;

  // Fills the item's points, once; nothing after Detach.
  void Build();
  // Nothing is built any more: the item goes away or takes other data.
  void Detach();
  bool IsWaiting() const { return item_ != nullptr; }
  int32_t Count() const { return count_; }
  // Whether the points wait to be built from points.
  bool Reads(const TSorBlockDataPoints* points) const { return IsWaiting() && points_ == points; }
  // The same points on the same scale, built into item from points (a copy
  // of the levels and samples these are built from).
  std::shared_ptr<SorLinearPointsSource> CopyFor(TEmbData1E& item, const TSorBlockDataPoints& points) const
  {
    return std::make_shared<SorLinearPointsSource>(item, points, count_, floor_, belowFloorFactor_);
  }

private:
  TEmbData1E* item_;
  const TSorBlockDataPoints* points_;
  int32_t count_;
  double floor_;
  int32_t belowFloorFactor_;
};
