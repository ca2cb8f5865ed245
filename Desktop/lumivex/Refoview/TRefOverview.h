// A small picture of one trace in a rectangle: the curve fitted with the
// lowest and highest level of each column, the frame of what the trace
// window shows and two marker lines, both drawn so that drawing them again
// removes them; or the whole trace on a linear scale.
#pragma once

#include <vcl.h>

class TRef;

class TRefOverview {
public:
  TRefOverview() = default;

  void Init(TCanvas* canvas, TRect rect);
  void DrawRef(TRef* trace, const TRect* dataRect, const TRect* frameRect, double xScale, double yScale, double yOffset,
               bool useTraceColour, bool drawFrame, bool clear);
  void DrawMarkers(long position1, long position2, bool savePen);
  void DrawFrame(bool erase, TRect frame);
  void DrawFullTrace(TRef* trace);

  TRect GetFrameRect() const { return frameRect_; }
  int GetMarkerColumn(int i) const { return i == 0 ? marker1_ : marker2_; }
  bool ShowsFullTrace() const { return showsFullTrace_; }

private:
  void MarkerLine(int column);

  TCanvas* canvas_ = nullptr;
  TRect rect_;
  TRect frameRect_;
  int marker1_ = -1;
  int marker2_ = -1;
  long left_ = 0;
  long top_ = 0;
  double scaleX_ = 0;
  double scaleY_ = 0;
  bool showsFullTrace_ = false;
};
