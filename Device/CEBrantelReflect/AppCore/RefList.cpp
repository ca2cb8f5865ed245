/*
 * Owns the traces in order and tracks the active one, the free colours and the extent to draw.
 * Adding a trace takes a colour from the front of the queue, and deleting one returns its colour
 * to the back. Showing a trace when the visible limit is reached hides the first visible one.
 * Hiding or activating a trace recomputes the extent from the active trace.
 */
#include "appcore/RefList.h"

#include <cmath>
#include <limits>
#include <utility>

#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "RefList";

const COLORREF kTraceColours[CRefList::kMaxRefs] = {0x800000, 0x009600, 0x0000FF, 0xFF00FF, 0xFF0000, 0x808000,
                                                    0x404080, 0x008000, 0x00C0C0, 0x008080, 0x800080, 0x00E000};

// Truncated toward zero; a damaged trace's huge values stop at the ends of
// the range instead of wrapping.
int32_t SaturatedTrunc(double value)
{
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so these checks
  // must come before the cast. For example, 2.5e9 gives 2147483647 and -3.9 gives -3.
  if (std::isnan(value))
    return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

CRefList::CRefList() : colourQueue_(std::begin(kTraceColours), std::end(kTraceColours)) {}

COLORREF CRefList::PopFront()
{
  if (colourQueue_.empty())
    return 0;
  const COLORREF colour = colourQueue_.front();
  colourQueue_.pop_front();
  return colour;
}

void CRefList::SwapColourWithQueueFront(int index)
{
  CRef& ref = GetRef(index);
  if (colourQueue_.empty())
    return;
  // The trace's old colour goes to the front of the queue, so a second call straight after
  // restores it.
  std::swap(ref.colour, colourQueue_.front());
}

bool CRefList::AddRef(std::unique_ptr<CRef>& ref)
{
  FATAL_ASSERT(ref);
  FATAL_ASSERT(!ref->IsVisible());
  // When the list is full the caller still owns the trace; after success the caller's pointer is
  // null.
  if (!CanAddRef())
    return false;
  ref->colour = PopFront();
  refs_.push_back(std::move(ref));
  return true;
}

bool CRefList::AddAndShowRef(std::unique_ptr<CRef>& ref)
{
  if (!AddRef(ref))
    return false;
  refs_.back()->visible = false;
  // AddRef appends, so the new trace has the last index. The new trace is shown but not made
  // active, unlike in AppendRef.
  ShowRef(GetRefCount() - 1);
  return true;
}

bool CRefList::AppendRef(std::unique_ptr<CRef>& ref)
{
  if (!AddRef(ref))
    return false;
  refs_.back()->visible = false;
  ShowRef(GetRefCount() - 1);
  SetActiveRef(GetRefCount() - 1);
  return true;
}

CRef& CRefList::GetRef(int index) const
{
  FATAL_ASSERT_TEXT(index >= 0 && index < GetRefCount(), "i < GetRefCount()");
  FATAL_ASSERT_TEXT(refs_[static_cast<size_t>(index)], "refs[i]");
  return *refs_[static_cast<size_t>(index)];
}

int CRefList::GetFirstVisibleRef() const
{
  for (int i = 0; i < GetRefCount(); ++i)
    if (refs_[static_cast<size_t>(i)]->IsVisible())
      return i;
  return -1;
}

bool CRefList::CanShowMoreRefs() const
{
  int visible = 0;
  for (const auto& ref : refs_)
    visible += ref->IsVisible() ? 1 : 0;
  return visible < kMaxVisibleRefs;
}

void CRefList::ShowRef(int index)
{
  CRef& ref = GetRef(index);
  if (ref.IsVisible())
    return;
  if (!CanShowMoreRefs()) {
    // If the trace hidden here is the active one, HideRef passes the active role to another
    // visible trace.
    const int firstVisibleRef = GetFirstVisibleRef();
    FATAL_ASSERT(firstVisibleRef != -1);
    HideRef(firstVisibleRef);
  }
  ref.visible = true;
}

void CRefList::HideRef(int index)
{
  CRef& ref = GetRef(index);
  if (!ref.IsVisible())
    return;
  ref.visible = false;
  // The flag is cleared first so that the search for a successor cannot find this trace again. If
  // nothing else is visible, the active index stays unchanged.
  if (index == activeIndex_ && HasVisibleRefs())
    SetActiveRef(GetFirstVisibleRef());
  UpdateExtent();
}

void CRefList::SetRefVisible(int index, bool show)
{
  if (show)
    ShowRef(index);
  else
    HideRef(index);
}

void CRefList::SetActiveRef(int index)
{
  // Showing comes first, so the active trace is visible when the extent is computed.
  ShowRef(index);
  activeIndex_ = index;
  UpdateExtent();
}

void CRefList::UpdateExtent()
{
  // With no visible trace the last extent is kept.
  if (!HasVisibleRefs())
    return;
  TSorData* data = GetActiveRef().Data.get();
  FATAL_ASSERT(data);
  FATAL_ASSERT(data->FixedParameters);
  const TSorBlockFixedParameters& fixed = *data->FixedParameters;
  extent_.xBegin = SaturatedTrunc(data->TimeToDistance(fixed.PointToTime(0)) * 100000);
  extent_.xEnd = SaturatedTrunc(data->TimeToDistance(fixed.PointToTime(fixed.GetPointsCount())) * 100000);
  // Each level fits 32 bits but their difference may not, so it is taken in 64 bits and saturated
  // again. Levels of -40.5 and -5.25 give -40500 + 5250 = -35250.
  const int64_t bottom =
      static_cast<int64_t>(SaturatedTrunc(data->LowestLevel * 1000)) - SaturatedTrunc(data->HighestLevel * 1000);
  extent_.yBottom = SaturatedTrunc(static_cast<double>(bottom));
  extent_.yTop = 0;
  // The level offset goes to the last visible trace in list order, which need not be the active
  // one.
  auto it = refs_.rbegin();
  while (it != refs_.rend() && !(*it)->IsVisible())
    ++it;
  FATAL_ASSERT(it != refs_.rend());
  CRef* lastVisibleRef = it->get();
  FATAL_ASSERT(lastVisibleRef);
  lastVisibleRef->levelOffset = lastVisibleRef->Data->HighestLevel * 1000;
}

void CRefList::DeleteRef(int index)
{
  CRef& ref = GetRef(index);
  // Hiding happens while the trace is still in the list, so the indexes are valid when the active
  // role moves on.
  if (ref.IsVisible())
    HideRef(index);
  std::unique_ptr<CRef> removed = std::move(refs_[static_cast<size_t>(index)]);
  refs_.erase(refs_.begin() + index);
  colourQueue_.push_back(removed->colour);
  removed.reset();
  // Traces behind the removed one move down by one. Deleting active trace 0 while trace 2 is
  // visible makes 2 active in HideRef, and here it becomes 1. If the index still equals the active
  // one, no other visible trace took over, so the new first trace is shown and activated.
  if (index < activeIndex_) {
    --activeIndex_;
  } else if (index == activeIndex_ && !refs_.empty()) {
    SetActiveRef(0);
  }
}

void CRefList::DeleteLastRef() { DeleteRef(GetRefCount() - 1); }

std::vector<CRef*> CRefList::GetRefsOfGroup(int32_t groupId) const
{
  std::vector<CRef*> group;
  for (const auto& ref : refs_) {
    FATAL_ASSERT(ref);
    // The pointers are not owned by the caller and end with their traces. Traces that were never
    // grouped have the id -1 from Init.
    if (ref->groupId == groupId)
      group.push_back(ref.get());
  }
  return group;
}
