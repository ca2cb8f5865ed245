#include "TRefList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Opentraces/TRef.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "vcl/AnsiString.h"
#include "vcl/Exception.h"
#include "vcl/StringFunctions.h"

using vcl::TColor;

// Navy, green, maroon, purple, gray, olive, black, teal.
const std::array<TColor, 8> InitialTraceColors{0x800000, 0x008000, 0x000080, 0x800080,
                                               0x808080, 0x008080, 0x000000, 0x808000};
std::array<TColor, 8> TraceColorTable = InitialTraceColors;

TRefList::~TRefList()
{
  for (auto& item : items_)
    item.reset();
}

TRef* TRefList::Items(int index) const
{
  if (index < 0 || index >= Count())
    throw vcl::EListError(u"List index out of bounds");
  return items_[static_cast<size_t>(index)].get();
}

bool TRefList::Add(TRef* trace)
{
  if (!CanAdd())
    return false;
  items_.emplace_back(trace);
  trace->Color = TraceColorTable[static_cast<size_t>(Count() - 1)];
  UpdateExtent(Count() == 1);
  return true;
}

bool TRefList::Insert(TRef* trace, int index)
{
  // The colour table and the window hold eight traces: a ninth would run
  // past both.
  if (!CanAdd())
    return false;
  TColor colour = TraceColorTable[7];
  for (size_t i = 0; i < 7; ++i) {
    const bool used =
        std::any_of(items_.begin(), items_.end(), [&](const auto& t) { return t->Color == TraceColorTable[i]; });
    if (!used) {
      colour = TraceColorTable[i];
      break;
    }
  }
  trace->Color = colour;
  const int at = std::clamp(index, 0, Count());
  items_.emplace(items_.begin() + at, trace);
  UpdateExtent(Count() == 1);
  return true;
}

void TRefList::Delete(int index)
{
  if (index <= 0 || index >= Count())
    return;
  items_.erase(items_.begin() + index);
  // The colour of a deleted trace is the last to be handed out again.
  const TColor former = TraceColorTable[static_cast<size_t>(index)];
  for (size_t i = static_cast<size_t>(index); i + 1 < TraceColorTable.size(); ++i)
    TraceColorTable[i] = TraceColorTable[i + 1];
  TraceColorTable[7] = former;
  if (index == CurrentIndex)
    CurrentIndex = index - 1;
}

void TRefList::UpdateExtent(bool full)
{
  if (items_.empty())
    return;
  if (full) {
    const TSorData& data = *items_.front()->Data;
    const double uo = data.GeneralParameters->UO;
    const double gi = data.FixedParameters->GI;
    // Truncated; a value beyond the int range (a trace with a wild offset)
    // is held at its end rather than converted, which is undefined.
    const auto whole = [](double v) {
      return static_cast<int32_t>(
          std::clamp(std::trunc(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    };
    // Times in 100 ps to distances in 1e-5 km.
    const auto distance = [&](double t) {
      return whole(SorDistance::KmOfTimeLightAfter(t - uo, SorDistance::GroupIndex(gi)) * 100000);
    };
    XMin = distance(data.GetStartTime());
    XMax = distance(data.GetEndTime());
    YMin = whole(data.LowestLevel * 1000);
    YMax = whole(data.HighestLevel * 1000);
  }
  items_.back()->VerticalShift = 0;
}

int TRefList::OwnCount() const
{
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& t) { return t->IsCopy == 0; }));
}

TRef* TRefList::GetOwn(int n) const
{
  int seen = 0;
  for (const auto& t : items_) {
    if (t->IsCopy != 0)
      continue;
    if (seen++ == n)
      return t.get();
  }
  return Items(0);
}

int TRefList::IndexOfFileName(const char* name) const
{
  const vcl::UnicodeString wanted = vcl::AnsiString(name).ToUnicode();
  for (int i = 0; i < Count(); ++i)
    if (vcl::AnsiSameText(items_[static_cast<size_t>(i)]->FileName, wanted))
      return i;
  return -1;
}
