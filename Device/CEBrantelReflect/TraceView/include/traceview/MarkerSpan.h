// Where the plot's markers can measure on a trace: between its first and
// last data points, and for fitted lines only on the backscatter before the
// fibre's end (beyond it a line runs down into the noise).
#pragma once

#include <cstdint>

class CEventsView;
class TSorData;

struct MarkerSpan {
  // Marker positions, 0.00001 km.
  int32_t first = 0;
  int32_t last = 0;
  int32_t backscatterEnd = 0;
  // Distance between two data points, same unit.
  double pointStep = 0;

  static MarkerSpan Of(const TSorData& data, const CEventsView& events);

  bool Holds(int32_t position) const { return position >= first && position <= last; }
  int32_t ClampToBackscatter(int32_t position) const;
  // A fit over [from, to] needs two points of backscatter.
  bool HoldsFitWindow(int32_t from, int32_t to) const;
};
