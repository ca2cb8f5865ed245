#include "sor/SorLinearPointsSource.h"

#include <algorithm>
#include <cstring>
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
  if (item_ == nullptr || built_)
    return;
  std::vector<float> linear(static_cast<size_t>(count_ > 0 ? count_ : 0));
  const SorPointLinearValues values(*points_, floor_, belowFloorFactor_);
  ValuesOf(values, 0, static_cast<int32_t>(linear.size()), linear.data());
  item_->TakeBuiltLinearPoints(std::move(linear));
  built_ = true;
}

bool SorLinearPointsSource::Gives(const std::vector<float>& points) const
{
  if (points_ == nullptr || points.size() != static_cast<size_t>(count_ > 0 ? count_ : 0))
    return false;
  // In pieces, so that the check holds no second copy.
  const SorPointLinearValues values(*points_, floor_, belowFloorFactor_);
  constexpr int32_t Piece = 4096;
  float piece[Piece];
  for (int32_t first = 0; first < count_; first += Piece) {
    const int32_t n = std::min(Piece, count_ - first);
    ValuesOf(values, first, n, piece);
    if (std::memcmp(piece, points.data() + first, static_cast<size_t>(n) * sizeof(float)) != 0)
      return false;
  }
  return true;
}

void SorLinearPointsSource::ValuesOf(const SorPointLinearValues& values, int32_t first, int32_t n, float* out) const
{
  // The levels held for samples in one pass; any point beyond them reads
  // the outside level.
  const TSorBlockDataPoints1SF* group = points_->FirstGroup();
  const int64_t held = std::min({static_cast<int64_t>(count_), static_cast<int64_t>(points_->Levels.size()),
                                 group != nullptr ? static_cast<int64_t>(group->Points.size()) : int64_t{0}});
  const int32_t inHeld = static_cast<int32_t>(std::clamp<int64_t>(held - first, 0, n));
  if (inHeld > 0)
    values.Fill(first, points_->Levels.data() + first, inHeld, out);
  for (int32_t k = inHeld; k < n; ++k)
    out[k] = static_cast<float>(values.At(first + k, static_cast<double>(points_->GetLevel(first + k))));
}

void SorLinearPointsSource::BeforeLevelsChange()
{
  Build();
  Detach();
}

void SorLinearPointsSource::Detach()
{
  item_ = nullptr;
  points_ = nullptr;
}

bool SorLinearPointsSource::Release()
{
  // Levels changed without the block's operations are not seen: the
  // points go only when building them again gives them bit for bit.
  if (item_ == nullptr || !built_ || !Gives(item_->linear_))
    return false;
  item_->DropBuiltLinearPoints();
  built_ = false;
  return true;
}
