// The view of a trace box as a measurement moves it: the borders shown and
// the value ranges of the data, distances in 1e-5 km, levels in 0.001 dB.
// Auto zoom takes over the view of the other trace window; a continued
// measurement keeps its view over new data.
#pragma once

struct TBoxView {
  long XBorderMin = 0;
  long XBorderMax = 0;
  long XValueMin = 0;
  long XValueMax = 0;
  long YBorderMin = 0;
  long YBorderMax = 0;
  long YValueMin = 0;
  long YValueMax = 0;
};

// The own box's borders after the other box's view; false (nothing
// changed) when the other view already holds the whole own trace.
bool AutoZoomView(TBoxView& own, const TBoxView& other);

// New value ranges of a continued measurement: the y values shifted to a
// maximum of 0, the y borders kept where they were relative to the data.
void ContinueView(TBoxView& box, long xMin, long xMax, long yMin, long yMax);
