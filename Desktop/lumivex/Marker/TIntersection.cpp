/*
 * Stamps a dot with a pen of its own; with savePen false, the canvas is left holding that pen.
 */
#include "TIntersection.h"

TIntersection::TIntersection()
{
  Pen.SetColor(static_cast<TColor>(49344));
  Pen.SetMode(pmXor);
  Pen.SetStyle(psSolid);
  Pen.SetWidth(5);
}

void TIntersection::Draw(TCanvas* canvas, int x, int y, bool savePen)
{
  TPen saved;
  if (savePen)
    saved.Assign(canvas->Pen());
  canvas->Pen()->Assign(&Pen);
  canvas->MoveTo(x, y);
  canvas->LineTo(x, y);
  if (savePen)
    canvas->Pen()->Assign(&saved);
}
