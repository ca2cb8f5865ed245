// Line rasterisation shared by the line and shape families.
#pragma once

#include <QPoint>

#include <vector>

#include "gdi_internal.h"

namespace win::gdi {

struct StylePattern;

// A run of 1-pixel segments; the dash pattern continues from one segment
// to the next.
class CosmeticLine {
public:
  CosmeticLine(Dc& dc, Clip& clip, const Pen& pen);
  void Segment(int x0, int y0, int x1, int y1);

private:
  void Plot(int x, int y);
  Dc& dc_;
  Clip& clip_;
  const StylePattern* pattern_;
  uint32_t pixel_;
  int period_ = 0;
  int step_ = 0;
};

bool IsCosmetic(const Pen& pen);
// Strokes points (surface coordinates) with the DC's pen and ROP2.
void StrokePolyline(Dc& dc, const QPoint* points, size_t count, bool closed);
inline void StrokePolyline(Dc& dc, const std::vector<QPoint>& points, bool closed)
{
  StrokePolyline(dc, points.data(), points.size(), closed);
}

}  // namespace win::gdi
