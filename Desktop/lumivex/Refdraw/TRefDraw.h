// Draws one open trace as a polyline into the trace view box's zoom window:
// every point when zoomed in, else the lowest and highest level of each
// pixel column; threshold lines on temperature traces, the nested trace in
// red on others. Only the points inside the window are read.
#pragma once

#include <vector>

#include <vcl.h>

class TRef;
class TSorData;
class TMarkersBox;

class TRefDraw {
public:
  TRefDraw() { ResetThresholdLevels(); }

  void ResetThresholdLevels() { ThresholdLevel1 = ThresholdLevel2 = ThresholdLevel3 = -999.99; }
  void Draw(TRef* trace, TMarkersBox* box, double xScale, double yScale, double yOffset);
  void DrawLevelLine(const TSorData* data, TMarkersBox* box, double xScale, double yScale, double D, double level);

  // The move-to point and the line-to points of one pass over a trace.
  static std::vector<TPoint> TracePolyline(const TSorData& data, TMarkersBox* box, double xScale, double yScale,
                                           double D);
  // A box pixel kept within the 16 bits the graphics system takes.
  static int ClampedPixel(long double p);

  // Levels of the trace's data points; NotSetLevel or below is not set.
  static constexpr double NotSetLevel = -900;
  double ThresholdLevel1;
  double ThresholdLevel2;
  double ThresholdLevel3;
};
