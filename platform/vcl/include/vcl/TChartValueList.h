// The X or Y values of a chart series. A list ordered loAscending keeps
// its values sorted: the series inserts each new point at its place (after
// equal values), so points added out of order are still drawn left to right.
#pragma once

#include <vector>

#include "vcl/UnicodeString.h"

namespace vcl {

enum TChartListOrder { loNone, loAscending, loDescending };

class TChartValueList {
public:
  explicit TChartValueList(const UnicodeString& name, TChartListOrder order) : Name(name), order_(order) {}
  TChartValueList(const TChartValueList&) = delete;
  TChartValueList& operator=(const TChartValueList&) = delete;

  int Count() const { return static_cast<int>(values_.size()); }
  // EListError outside 0..Count()-1.
  double Value(int index) const;
  double operator[](int index) const { return Value(index); }
  void SetValue(int index, double value);
  // 0 for an empty list.
  double MinValue() const;
  double MaxValue() const;
  double Total() const;

  // Values that are TDateTime: the axis showing them labels dates and times.
  bool DateTime() const { return dateTime_; }
  void SetDateTime(bool value) { dateTime_ = value; }
  TChartListOrder Order() const { return order_; }
  // A new order sorts nothing already there; it places the points added later.
  void SetOrder(TChartListOrder order) { order_ = order; }

  UnicodeString Name;

private:
  friend class TChartSeries;
  // Where a new value goes under the list's order.
  int InsertionIndex(double value) const;

  std::vector<double> values_;
  bool dateTime_ = false;
  TChartListOrder order_;
};

}  // namespace vcl
