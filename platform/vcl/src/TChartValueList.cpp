/*
 * Keeps one column of a series' numbers, with checked access by index, its extremes and sum, and
 * the place where a new value belongs. It does not insert itself: TChartSeries asks InsertionIndex
 * and then changes values_.
 */
#include "vcl/TChartValueList.h"

#include <algorithm>
#include <numeric>

#include "vcl/Exception.h"
#include "vcl/Format.h"

namespace vcl {

namespace {

void CheckIndex(int index, int count)
{
  if (index < 0 || index >= count)
    throw EListError(Format(u"List index out of bounds (%d)", index));
}

}  // namespace

double TChartValueList::Value(int index) const
{
  CheckIndex(index, Count());
  return values_[static_cast<size_t>(index)];
}

void TChartValueList::SetValue(int index, double value)
{
  CheckIndex(index, Count());
  values_[static_cast<size_t>(index)] = value;
}

double TChartValueList::MinValue() const
{
  // An empty list gives 0, so a caller that must tell it from real data checks Count first.
  return values_.empty() ? 0.0 : *std::min_element(values_.begin(), values_.end());
}

double TChartValueList::MaxValue() const
{
  return values_.empty() ? 0.0 : *std::max_element(values_.begin(), values_.end());
}

double TChartValueList::Total() const { return std::accumulate(values_.begin(), values_.end(), 0.0); }

// The binary search needs values_ to be in the stated order already. Equal values go behind those
// present: 5 into 9, 5, 5, 2 descending gives index 3.
int TChartValueList::InsertionIndex(double value) const
{
  switch (order_) {
  case loAscending:
    return static_cast<int>(std::upper_bound(values_.begin(), values_.end(), value) - values_.begin());
  case loDescending:
    return static_cast<int>(std::upper_bound(values_.begin(), values_.end(), value, std::greater<double>()) -
                            values_.begin());
  case loNone:
    break;
  }
  return Count();
}

}  // namespace vcl
