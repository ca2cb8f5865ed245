/*
 * Moves, shows and hides a line by painting it twice in exclusive-or mode. Show asks for fresh
 * geometry through OnNeedPaintData and keeps it in the marker; Hide draws again at that stored
 * geometry, so nothing may alter it in between.
 */
#include "TMarker.h"

namespace {

// Columns past this are off any screen; the platform's coordinates are 16-bit.
constexpr int MaxDrawColumn = 32000;

}  // namespace

TMarker::TMarker()
{
  Pen.SetColor(clWhite);
  Pen.SetMode(pmXor);
  Pen.SetStyle(psSolid);
  Pen.SetWidth(1);
}

void TMarker::SetPosition(long p)
{
  if (p != Position) {
    Moving = true;
    if (Visible)
      Hide();
    // Set before Show, whose paint-data request lets the handler work out X from the new position.
    Position = p;
    if (Visible)
      Show();
  }
  if (OnPositionChanged)
    OnPositionChanged(this, Position);
  Moving = false;
}

void TMarker::SetVisible(bool v)
{
  if (v == Visible)
    return;
  Visible = v;
  if (v)
    Show();
  else
    Hide();
}

void TMarker::Show()
{
  if (!ReadyForDrawing || !AskForPaintData() || !Canvas)
    return;
  TPen saved;
  saved.Assign(Canvas->Pen());
  Canvas->Pen()->Assign(&Pen);
  Draw();
  Canvas->Pen()->Assign(&saved);
}

void TMarker::Hide()
{
  if (!ReadyForDrawing || !Canvas)
    return;
  TPen saved;
  saved.Assign(Canvas->Pen());
  Canvas->Pen()->Assign(&Pen);
  Draw();
  Canvas->Pen()->Assign(&saved);
}

void TMarker::Paint()
{
  if (ReadyForDrawing && Visible)
    Show();
}

void TMarker::Draw()
{
  if (!ReadyForDrawing || !Canvas)
    return;
  if (X < 0 || X > MaxDrawColumn)
    return;
  if (!Split) {
    Canvas->MoveTo(X, Top);
    Canvas->LineTo(X, Bottom);
  } else {
    const int divisor = SplitDivisor != 0 ? SplitDivisor : 4;
    // With Top 0, Bottom 400 and divisor 4, row is 100: the marker's pen draws from 400 up to 100,
    // then a one-pixel pen from 95 to 0.
    const int row = (Bottom - Top) / divisor;
    Canvas->MoveTo(X, Bottom);
    Canvas->LineTo(X, row);
    Canvas->Pen()->SetWidth(1);
    Canvas->MoveTo(X, row - 5);
    Canvas->LineTo(X, Top);
  }
  if (ShowIntersection && Intersection)
    Intersection->Draw(Canvas, X, Y, false);
}

bool TMarker::AskForPaintData()
{
  if (!OnNeedPaintData)
    return false;
  OnNeedPaintData(this, Canvas, X, Y, Top, Bottom);
  return true;
}
