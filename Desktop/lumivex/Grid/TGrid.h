// The grid of the trace view: horizontal lines with the level labels along
// the left edge, vertical lines with the distance labels along the bottom.
#pragma once

#include "TGridLines.h"

class TGrid : public TPersistent {
public:
  TGrid() = default;

  void Assign(TPersistent* Source) override;
  void Paint(TCanvas* canvas, TRect rect, int xOffset, int yOffset);
  void Paint(TCanvas* canvas, TRect rect, double xFirst, double xLast, double yFirst, double yLast, int xOffset,
             int yOffset);
  // Where the second Paint writes its numbers, with the same arguments.
  std::vector<TRect> MarkRects(TCanvas* canvas, TRect rect, double xFirst, double xLast, double yFirst, double yLast);
  void SetHorLines(TGridLines* lines) { HorLines.Assign(lines); }
  void SetVertLines(TGridLines* lines) { VertLines.Assign(lines); }

  TGridLines HorLines;
  TGridLines VertLines;

private:
  // The level numbers' left edge.
  static constexpr int MarksColumn = 5;
  int MarksRow(const TRect& rect);
};
