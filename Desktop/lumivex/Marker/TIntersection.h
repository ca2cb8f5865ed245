// The dot drawn where a marker meets the trace: a zero-length line with a
// wide exclusive-or pen, so drawing it again erases it.
#pragma once

#include <vcl.h>

class TIntersection : public TPersistent {
public:
  TIntersection();

  void Draw(TCanvas* canvas, int x, int y, bool savePen);
  void SetPen(TPen* pen) { Pen.Assign(pen); }

  TPen Pen;
};
