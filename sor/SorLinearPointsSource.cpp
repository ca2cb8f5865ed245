#include "sor/SorLinearPointsSource.h"

#include <algorithm>
#include <vector>

#include "sor/SorLinearTable.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockDataPoints.h"

SorLinearPointsSource::SorLinearPointsSource(TEmbData1E& item, const TSorBlockDataPoints& points, int32_t count,
                                             double floor, int32_t belowFloorFactor)
    : item_(&item), points_(&points), count_(count), floor_(floor), belowFloorFactor_(belowFloorFactor)
{}

void SorLinearPointsSource::Build()
{
  if (item_ == nullptr)
    return;
  TEmbData1E* item = item_;
  const TSorBlockDataPoints* points = points_;
  Detach();
  std::vector<float> linear(static_cast<size_t>(count_ > 0 ? count_ : 0));
  const SorPointLinearValues values(*points, floor_, belowFloorFactor_);
  // The levels held for samples in one pass; any point beyond them reads
  // the outside level.
  const TSorBlockDataPoints1SF* first = points->FirstGroup();
  const size_t held = std::min({static_cast<size_t>(count_ > 0 ? count_ : 0), points->Levels.size(),
                                first != nullptr ? first->Points.size() : size_t{0}});
  values.Fill(points->Levels.data(), static_cast<int32_t>(held), linear.data());
  for (int32_t i = static_cast<int32_t>(held); i < count_; ++i)
    linear[static_cast<size_t>(i)] = static_cast<float>(values.At(i, static_cast<double>(points->GetLevel(i))));
  item->TakeBuiltLinearPoints(std::move(linear));
}

void SorLinearPointsSource::Detach()
{
  item_ = nullptr;
  points_ = nullptr;
}
