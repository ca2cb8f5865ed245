// The plots built from traces: one trace, several traces stacked 4 dB
// apart, or a pair measured from both ends of one fibre.
#pragma once

#include <vector>

#include "Plot.h"
#include "TraceSpan.h"

class TSorData;
class TLenUnit;

namespace treport {

class CSorDataPlot : public Plot {
public:
  // One trace: static grid, curve with marks and icons, and on request the
  // units per division.
  CSorDataPlot(const TSorData& trace, TLenUnit& units, bool showUnitsPerDivision);
  // Several traces, at least one.
  explicit CSorDataPlot(const std::vector<const TSorData*>& traces);
  // Trace b was measured from the far end of trace a's fibre.
  CSorDataPlot(const TSorData& a, const TSorData& b);

  void Draw(HDC dc, const RECT& rect);
  // The window Draw would use before the label margins.
  const PlotWindow& StoredWindow() const { return _window; }
  const std::vector<TraceSpan>& Spans() const { return _spans; }

private:
  bool _single;
  PlotWindow _window;
  std::vector<TraceSpan> _spans;
};

}  // namespace treport
