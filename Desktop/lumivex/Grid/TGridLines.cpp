/*
 * Draws one set of parallel grid lines, horizontal or vertical, and the numbers that belong to
 * them. PaintLines places the lines, and DrawMarks draws each one whole or as separate dashes or
 * dots. ForEachGradMark works out the position and text of each number and hands them to a
 * callback, with which PaintGradMarks draws and GradMarkRects measures. Spacing is either even,
 * from Lines(), or the fixed Interval in pixels.
 */
#include "TGridLines.h"

#include <functional>

#include <cmath>
#include <utility>

TGridLines::TGridLines()
{
  Pen.SetColor(clBlack);
  Pen.SetMode(pmCopy);
  Pen.SetStyle(psSolid);
  Pen.SetWidth(1);
  GradMarkFont.SetColor(clBlack);
  GradMarkFont.SetHeight(10);
}

void TGridLines::Assign(TPersistent* Source)
{
  auto* other = dynamic_cast<TGridLines*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  // The sign of the labels belongs to the form that set it.
  DrawBorder = other->DrawBorder;
  FixedInterval = other->FixedInterval;
  Interval = other->Interval;
  LinesCount = other->LinesCount;
  MarksCount = other->MarksCount;
  MarksSize = other->MarksSize;
  Pen.Assign(&other->Pen);
  GradMarkFont.Assign(&other->GradMarkFont);
  Visible = other->Visible;
}

long double TGridLines::CalculateInterval(int length)
{
  // Lines() inner lines make one cell more: 400 pixels with 7 lines give 50 per cell.
  if (!FixedInterval)
    return static_cast<long double>(length) / (Lines() + 1);
  // The raised value stays in the field. With an interval of zero the label loop in
  // ForEachGradMark would never advance.
  if (Interval <= 0)
    Interval = 1;
  return Interval;
}

void TGridLines::DrawMarks(TCanvas* canvas, int from, int to, int at, bool horizontal)
{
  auto line = [&](int a1, int a2) {
    if (horizontal) {
      canvas->MoveTo(a1, at);
      canvas->LineTo(a2, at);
    } else {
      canvas->MoveTo(at, a1);
      canvas->LineTo(at, a2);
    }
  };
  // Read from the set's own Pen, not the canvas's: that one is switched to solid below, and the
  // next line must still see dash or dot.
  const TPenStyle style = Pen.Style();
  if (style != psDash && style != psDot) {
    line(from, to);
    return;
  }
  // A dashed pen would break up the short marks themselves.
  canvas->Pen()->SetStyle(psSolid);
  const int count = Marks();
  const double step = static_cast<double>(to - from) / (count + 1);
  // Half a mark back centres a dash on its step: 0 to 100 with 4 marks of size 6 gives a step of
  // 20 and a first dash from 17 to 23.
  double a = from + step - MarksSize / 2;
  for (int k = 0; k < count; ++k, a += step) {
    const int c = static_cast<int>(a);
    if (style == psDash) {
      line(c, c + MarksSize);
    } else if (horizontal) {
      canvas->Ellipse(c - 1, at - 1, c + 1, at + 1);
    } else {
      canvas->Ellipse(at - 1, c - 1, at + 1, c + 1);
    }
  }
}

void TGridLines::DrawHorLine(TCanvas* canvas, int x1, int x2, int y) { DrawMarks(canvas, x1, x2, y, true); }

void TGridLines::DrawVertLine(TCanvas* canvas, int x, int y1, int y2) { DrawMarks(canvas, y1, y2, x, false); }

void TGridLines::PaintLines(TCanvas* canvas, TRect rect, int offset, bool savePen, bool horizontal)
{
  if (!Visible)
    return;
  TPen saved;
  if (savePen)
    saved.Assign(canvas->Pen());
  canvas->Pen()->Assign(&Pen);
  const int start = horizontal ? rect.Top : rect.Left;
  const int end = horizontal ? rect.Bottom : rect.Right;
  auto line = [&](int at) {
    if (horizontal)
      DrawHorLine(canvas, rect.Left, rect.Right, at);
    else
      DrawVertLine(canvas, at, rect.Top, rect.Bottom);
  };
  if (FixedInterval) {
    // A zero or negative interval would keep the loop below from ending.
    if (Interval < 1)
      Interval = 1;
    for (double a = start + offset; a <= end - start; a += Interval)
      line(static_cast<int>(a));
  } else {
    // Kept as a double and cut only on drawing, so rounding does not add up: 100 pixels with 2
    // lines draw at 33 and 66.
    const double step = static_cast<double>(end - start) / (Lines() + 1);
    if (DrawBorder) {
      line(start);
      // The right and bottom edges of a TRect lie just outside it, so the last pixel is end - 1.
      line(end - 1);
    }
    double a = start;
    for (int k = 1; k <= Lines(); ++k) {
      a += step;
      line(static_cast<int>(a));
    }
  }
  if (savePen)
    canvas->Pen()->Assign(&saved);
}

void TGridLines::PaintHorizontal(TCanvas* canvas, TRect rect, int offset, bool savePen)
{
  PaintLines(canvas, rect, offset, savePen, true);
}

void TGridLines::PaintVertical(TCanvas* canvas, TRect rect, int offset, bool savePen)
{
  PaintLines(canvas, rect, offset, savePen, false);
}

int TGridLines::LabelDecimals(double step)
{
  // The sign is dropped because an axis may run from a higher first to a lower last value.
  const double s = std::fabs(step);
  if (s >= 5)
    return 0;
  if (s >= 1)
    return 1;
  // A zero span has no meaningful step: whole numbers.
  if (s == 0 || !std::isfinite(s))
    return 0;
  // A tenfold smaller step gets one more decimal, and the cast cuts the fraction: 0.2 gives 2.199,
  // so 2 decimals; 0.02 gives 3.199, so 3.
  return static_cast<int>(1.5 - std::log10(s));
}

UnicodeString TGridLines::LabelText(double value, int decimals)
{
  // Built once with a fixed point, so the labels do not follow the locale's decimal separator.
  static const TFormatSettings point = [] {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u'.';
    return s;
  }();
  return FloatToStrF(value, ffFixed, 15, decimals, point);
}

void TGridLines::ForEachGradMark(int from, int to, int at, double first, double last, int offset, bool alongX,
                                 const std::function<void(int x, int y, const UnicodeString& text)>& mark)
{
  const int span = to - from;
  if (span == 0)
    return;
  const long double interval = CalculateInterval(span);
  // Evenly spaced lines ignore the offset, so only fixed ones shift their labels.
  const int shift = FixedInterval ? offset : 0;
  // The value per interval: 0 to 20 over 400 pixels with cells of 50 gives 2.5, so the labels run
  // from 0.0 to 17.5 and the end at 400 gets none.
  const double step = static_cast<double>((last - first) * interval / span);
  const int decimals = LabelDecimals(step);
  double value = first + shift * (last - first) / span;
  for (long double a = from + shift; a < to; a += interval, value += step) {
    if (alongX)
      mark(static_cast<int>(a) + 1, at, LabelText(value, decimals));
    else
      mark(at, static_cast<int>(a + 1), LabelText(NegativeMarks ? -value : value, decimals));
  }
}

void TGridLines::PaintGradMarks(TCanvas* canvas, int from, int to, int at, double first, double last, int offset,
                                bool alongX)
{
  if (!Visible)
    return;
  TFont saved;
  saved.Assign(canvas->Font());
  canvas->Font()->Assign(&GradMarkFont);
  // The canvas writes text transparently only with a clear brush.
  const TBrushStyle oldBrush = canvas->Brush()->Style();
  canvas->Brush()->SetStyle(bsClear);
  HDC dc = canvas->Handle();
  // x and y are the label's top left corner, as GradMarkRects assumes.
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  ForEachGradMark(from, to, at, first, last, offset, alongX,
                  [&](int x, int y, const UnicodeString& text) { DrawTextA(canvas, x, y, text); });
  SetBkMode(dc, oldMode);
  SetTextAlign(dc, oldAlign);
  canvas->Brush()->SetStyle(oldBrush);
  canvas->Font()->Assign(&saved);
}

std::vector<TRect> TGridLines::GradMarkRects(TCanvas* canvas, int from, int to, int at, double first, double last,
                                             int offset, bool alongX)
{
  std::vector<TRect> rects;
  if (!Visible)
    return rects;
  TFont saved;
  saved.Assign(canvas->Font());
  // Measured in the label font, or the rectangles would not match what PaintGradMarks writes.
  canvas->Font()->Assign(&GradMarkFont);
  ForEachGradMark(from, to, at, first, last, offset, alongX, [&](int x, int y, const UnicodeString& text) {
    const TSize size = canvas->TextExtent(text);
    // With the rim round the label.
    rects.push_back(TRect(x - 1, y - 1, x + size.cx + 1, y + size.cy + 1));
  });
  canvas->Font()->Assign(&saved);
  return rects;
}

// The last parameter is ignored: PaintGradMarks puts the canvas state back in any case.
void TGridLines::PaintVerticalGradMarks(TCanvas* canvas, int left, int right, int y, double first, double last,
                                        int offset, bool)
{
  PaintGradMarks(canvas, left, right, y, first, last, offset, true);
}

void TGridLines::PaintHorizontalGradMarks(TCanvas* canvas, int top, int bottom, int x, double first, double last,
                                          int offset, bool)
{
  PaintGradMarks(canvas, top, bottom, x, first, last, offset, false);
}

void TGridLines::DrawTextA(TCanvas* canvas, int x, int y, const UnicodeString& text)
{
  const TSize size = canvas->TextExtent(text);
  if (LabelHalo != clNone) {
    // A rim of the background keeps a label readable over a trace drawn
    // before it (the noise at the foot of the box).
    const TColor colour = canvas->Font()->Color();
    // Four copies, one pixel left, right, up and down, form the rim; the text itself must come
    // last to lie on top.
    canvas->Font()->SetColor(LabelHalo);
    for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
      canvas->TextRect(TRect(x + dx, y + dy, x + dx + size.cx, y + dy + size.cy), x + dx, y + dy, text);
    canvas->Font()->SetColor(colour);
  }
  canvas->TextRect(TRect(x, y, x + size.cx, y + size.cy), x, y, text);
}
