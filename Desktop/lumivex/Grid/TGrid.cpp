/*
 * Draws the two line sets and then, in the longer Paint, their numbers over them. MarkRects works
 * out the rectangles of those same numbers, so both must keep using the same MarksRow and
 * MarksColumn. The pixel offsets move only lines; the numbers are placed with offset 0.
 */
#include "TGrid.h"

void TGrid::Assign(TPersistent* Source)
{
  auto* other = dynamic_cast<TGrid*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  HorLines.Assign(&other->HorLines);
  VertLines.Assign(&other->VertLines);
}

void TGrid::Paint(TCanvas* canvas, TRect rect, int xOffset, int yOffset)
{
  VertLines.PaintVertical(canvas, rect, xOffset, true);
  HorLines.PaintHorizontal(canvas, rect, yOffset, true);
}

void TGrid::Paint(TCanvas* canvas, TRect rect, double xFirst, double xLast, double yFirst, double yLast, int xOffset,
                  int yOffset)
{
  Paint(canvas, rect, xOffset, yOffset);
  VertLines.PaintVerticalGradMarks(canvas, rect.Left, rect.Right, MarksRow(rect), xFirst, xLast, 0, true);
  HorLines.PaintHorizontalGradMarks(canvas, rect.Top, rect.Bottom, MarksColumn, yFirst, yLast, 0, true);
}

int TGrid::MarksRow(const TRect& rect)
{
  // Two thirds of a horizontal cell above the bottom edge.
  const long double o = HorLines.CalculateInterval(rect.Bottom - rect.Top);
  // The cell height is cut to whole pixels first: 50.9 becomes 50, and 2 * 50 / 3 puts the row 33
  // pixels above the bottom.
  return rect.Bottom - (2 * static_cast<int>(o)) / 3;
}

std::vector<TRect> TGrid::MarkRects(TCanvas* canvas, TRect rect, double xFirst, double xLast, double yFirst,
                                    double yLast)
{
  std::vector<TRect> rects =
      VertLines.GradMarkRects(canvas, rect.Left, rect.Right, MarksRow(rect), xFirst, xLast, 0, true);
  // The last argument here is the direction: false for numbers stacked down the left edge.
  const std::vector<TRect> levels =
      HorLines.GradMarkRects(canvas, rect.Top, rect.Bottom, MarksColumn, yFirst, yLast, 0, false);
  rects.insert(rects.end(), levels.begin(), levels.end());
  return rects;
}
