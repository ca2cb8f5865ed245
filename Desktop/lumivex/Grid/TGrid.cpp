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
  const long double o = HorLines.CalculateInterval(rect.Bottom - rect.Top);
  // Two thirds of a horizontal cell above the bottom edge.
  const int row = rect.Bottom - (2 * static_cast<int>(o)) / 3;
  VertLines.PaintVerticalGradMarks(canvas, rect.Left, rect.Right, row, xFirst, xLast, 0, true);
  HorLines.PaintHorizontalGradMarks(canvas, rect.Top, rect.Bottom, 5, yFirst, yLast, 0, true);
}
