#include "sor/SorLinearPointsSource.h"

#include <vector>

#include "sor/TEmbData1E.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockZRVParameters.h"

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
  for (int32_t i = 0; i < count_; ++i)
    linear[static_cast<size_t>(i)] = static_cast<float>(TSorBlockZRVParameters::LinearValueOnScale(
        static_cast<double>(points->GetLevel(i)), floor_, belowFloorFactor_));
  item->TakeBuiltLinearPoints(std::move(linear));
}

void SorLinearPointsSource::Detach()
{
  item_ = nullptr;
  points_ = nullptr;
}
