// Linear ("LINF") points tied to the data-points block and the level scale
// they are built from. The embedded item that holds them and the data-points
// block share this, so that the points are built from the levels as they
// stood when they were asked for: when the item is first asked for its
// points, or just before the block's levels change through its operations
// or the block goes away, whichever comes first. Reading a trace thus costs
// no linear conversion until someone uses the linear points, and while the
// levels stay as they were, built points can be dropped again and rebuilt
// alike, so that a trace need not hold them between uses. Where every level
// is the one its sample gives, the points are read from the samples through
// the scale's table (View) and never built: when such levels then change,
// the samples as they stood are kept instead (half the size of the points).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sor/SorLinearPointsView.h"

class SorLinearTable;
class SorPointLinearValues;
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

  // Fills the item's points while they wait; nothing after Detach.
  void Build();
  // The points read from the samples while they wait and every level is its
  // sample's; empty otherwise (then they are built to be read).
  SorLinearPointsView View();
  // The block's levels are about to change or go: points read from its
  // samples keep those samples (taken out of samples, the block's, when
  // samplesStay is false, copied for the block otherwise); other points
  // that wait are built first. From then on the item's points are its own.
  void BeforeLevelsChange(std::vector<uint16_t>* samples, bool samplesStay);
  // Nothing is built any more: the item goes away or takes other data.
  void Detach();
  // Built points are dropped and wait again; false when there are none or
  // they are the item's own (their levels changed since).
  bool Release();
  // Whether building would give exactly points, bit for bit.
  bool Gives(const SorLinearPointsView& points) const;
  // Whether the points wait to be built from the block's levels.
  bool IsWaiting() const { return item_ != nullptr && points_ != nullptr && !built_; }
  // Whether the points wait on kept samples, not the block's.
  bool KeepsSamples() const { return item_ != nullptr && points_ == nullptr && table_ != nullptr; }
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
  // The points first .. first + n - 1 into out.
  void ValuesOf(const SorPointLinearValues& values, int32_t first, int32_t n, float* out) const;
  // Whether the points can be read from the samples (checked once).
  bool ReadsSamples();
  const uint16_t* Samples() const;

  TEmbData1E* item_;
  const TSorBlockDataPoints* points_;
  int32_t count_;
  double floor_;
  int32_t belowFloorFactor_;
  bool built_ = false;
  // Once checked: whether every level is its sample's.
  enum class SampleCheck { Unchecked, Usable, Unusable } check_ = SampleCheck::Unchecked;
  // The table the samples are read through, once usable.
  std::shared_ptr<const SorLinearTable> table_;
  const float* values_ = nullptr;
  // The block's samples as they stood when its levels changed.
  std::vector<uint16_t> kept_;
};
