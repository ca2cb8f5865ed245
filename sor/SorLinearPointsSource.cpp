/*
 * Puts off building an item's array of linear points. While the block's levels are bit for bit
 * those of its 16-bit samples, readers get a view that looks samples up in a shared table;
 * otherwise Build fills the array. BeforeLevelsChange has to run while the old levels still stand:
 * it takes the samples over or builds the points and detaches. Release goes back from a built
 * array to waiting.
 */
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

// Does nothing once built or after Detach, so callers need not check first.
void SorLinearPointsSource::Build()
{
  if (item_ == nullptr || built_)
    return;
  std::vector<float> linear(static_cast<size_t>(count_ > 0 ? count_ : 0));
  if (KeepsSamples()) {
    SorLinearPointsView(kept_.data(), values_, count_).CopyTo(0, count_, linear.data());
  } else {
    const SorPointLinearValues values(*points_, floor_, belowFloorFactor_);
    ValuesOf(values, 0, static_cast<int32_t>(linear.size()), linear.data());
  }
  item_->TakeBuiltLinearPoints(std::move(linear));
  built_ = true;
}

bool SorLinearPointsSource::ReadsSamples()
{
  if (check_ == SampleCheck::Unchecked && points_ != nullptr) {
    // Set before the tests, so that each failing condition leaves a final answer and the
    // comparison is not repeated.
    check_ = SampleCheck::Unusable;
    const TSorBlockDataPoints1SF* group = points_->FirstGroup();
    const size_t n = static_cast<size_t>(count_);
    if (group != nullptr && group->Points.size() == n && points_->Levels.size() >= n) {
      auto table =
          SorLinearTable::Of({group->SF, points_->TraceKind == SorTraceTemperature, floor_, belowFloorFactor_});
      values_ = table->FloatValuesIfLevels(group->Points.data(), points_->Levels.data(), n);
      if (values_ != nullptr) {
        // Held because values_ points into the table, which the registry may drop once other
        // scales push it out.
        table_ = std::move(table);
        check_ = SampleCheck::Usable;
      }
    }
  }
  return check_ == SampleCheck::Usable;
}

// Valid only after ReadsSamples has returned true, which proves that the first group exists.
const uint16_t* SorLinearPointsSource::Samples() const
{
  return points_ != nullptr ? points_->FirstGroup()->Points.data() : kept_.data();
}

SorLinearPointsView SorLinearPointsSource::View()
{
  if (item_ == nullptr || built_ || !ReadsSamples())
    return {};
  return {Samples(), values_, count_};
}

bool SorLinearPointsSource::Gives(const SorLinearPointsView& points) const
{
  if (points_ == nullptr || points.size() != (count_ > 0 ? count_ : 0))
    return false;
  // In pieces, so that the check holds no second copy.
  const SorPointLinearValues values(*points_, floor_, belowFloorFactor_);
  constexpr int32_t Piece = 4096;
  float piece[Piece];
  float given[Piece];
  for (int32_t first = 0; first < count_; first += Piece) {
    const int32_t n = std::min(Piece, count_ - first);
    ValuesOf(values, first, n, piece);
    const float* array = points.Array();
    if (array != nullptr) {
      array += first;
    } else {
      points.CopyTo(first, n, given);
      array = given;
    }
    // Compared as bits, so -0.0 differs from 0.0 and a NaN equals its own copy.
    if (std::memcmp(piece, array, static_cast<size_t>(n) * sizeof(float)) != 0)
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
  // With 100 points, 80 levels and 90 samples, held is 80: a piece of 100 from 0 takes 80 in one
  // pass and 20 singly. A piece starting beyond held gets 0.
  const int32_t inHeld = static_cast<int32_t>(std::clamp<int64_t>(held - first, 0, n));
  if (inHeld > 0)
    values.Fill(first, points_->Levels.data() + first, inHeld, out);
  for (int32_t k = inHeld; k < n; ++k)
    out[k] = static_cast<float>(values.At(first + k, static_cast<double>(points_->GetLevel(first + k))));
}

void SorLinearPointsSource::BeforeLevelsChange(std::vector<uint16_t>* samples, bool samplesStay)
{
  if (item_ != nullptr && !built_ && points_ != nullptr && samples != nullptr && ReadsSamples()) {
    // Views handed out read this buffer: it stays as it is, with the item.
    if (samplesStay) {
      // The swap leaves the original buffer here, where views point, and gives the block the equal
      // copy.
      kept_ = *samples;
      kept_.swap(*samples);
    } else {
      kept_ = std::move(*samples);
    }
    // From here on Samples reads kept_; check_ stays Usable, so views go on working without the
    // block.
    points_ = nullptr;
    return;
  }
  Build();
  Detach();
}

void SorLinearPointsSource::Detach()
{
  item_ = nullptr;
  points_ = nullptr;
  // Swapping with an empty vector frees the memory, which clear would keep.
  std::vector<uint16_t>().swap(kept_);
}

// Returns true only when the array was dropped. Without the block there is nothing to rebuild
// from, so the array stays.
bool SorLinearPointsSource::Release()
{
  if (item_ == nullptr || points_ == nullptr || !built_)
    return false;
  // Levels changed without the block's operations are not seen: the
  // points go only when building them again gives them bit for bit.
  if (!Gives({item_->linear_.data(), static_cast<int32_t>(item_->linear_.size())}))
    return false;
  item_->DropBuiltLinearPoints();
  built_ = false;
  return true;
}
