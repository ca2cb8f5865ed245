// Draws the curve of one trace into the trace plot's picture: points joined
// by lines while the visible window holds fewer points than the plot has
// pixel columns, else one vertical stroke per column between the lowest and
// the highest level of its points.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CRef;
class CTracePlotCtrl;

class CTraceDrawer {
public:
  explicit CTraceDrawer(bool invertedBackground) : inverted(invertedBackground) {}

  void DrawTrace(CDC* dc, const CRef* ref, const CTracePlotCtrl* plot) const;
  // Client y of a world y, held inside what 16-bit coordinates carry.
  static int ClampClientY(float worldY, const CTracePlotCtrl& plot);
  // The trace colour, each component inverted for the dark background.
  static COLORREF PenColour(COLORREF colour, bool inverted);

private:
  bool inverted;
};
