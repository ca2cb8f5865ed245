/*
 * Shows a caption turned by a whole number of degrees, optionally sizing the control to the box
 * around the turned text. Changes of angle, text or font go through AdjustBounds, which measures
 * the level text and projects it onto both axes. DrawTo repeats the trigonometry with signs to
 * find where the text origin must lie inside that box, and Paint is DrawTo at offset zero.
 */
#include "vcl/TRotateLabel.h"

#include <cmath>

#include "TextMeasure.h"

namespace vcl {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Brings an angle into 0 to 359. The remainder keeps the sign of the dividend in C++, so -90 stays
// -90 and needs 360 added to become 270.
int Normalised(int degrees)
{
  degrees %= 360;
  return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

TRotateLabel::TRotateLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 17); }

void TRotateLabel::SetEscapement(int Value)
{
  Value = Normalised(Value);
  if (Value == escapement_)
    return;
  escapement_ = Value;
  AdjustBounds();
  Invalidate();
}

void TRotateLabel::SetTransparent(bool Value)
{
  if (Value == transparent_)
    return;
  transparent_ = Value;
  Invalidate();
}

void TRotateLabel::SetAutoSize(bool Value)
{
  // Switching this off leaves the present bounds alone, because AdjustBounds then returns at once.
  autoSize_ = Value;
  AdjustBounds();
}

TSize TRotateLabel::TextSize() { return detail::MeasureText(Font(), Caption(), DT_SINGLELINE | DT_NOPREFIX, 0x7FFF); }

void TRotateLabel::TextChanged()
{
  TGraphicControl::TextChanged();
  AdjustBounds();
  Invalidate();
}

void TRotateLabel::FontChanged()
{
  TGraphicControl::FontChanged();
  AdjustBounds();
  Invalidate();
}

void TRotateLabel::AdjustBounds()
{
  if (!autoSize_)
    return;
  const TSize s = TextSize();
  const double a = escapement_ * Pi / 180.0;
  // Absolute values, since sine and cosine turn negative in other quadrants while a size cannot.
  // Text of 100 by 20 at 90 degrees gives a box of 20 by 100.
  const double c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
  const int w = static_cast<int>(std::lround(s.cx * c + s.cy * sn));
  const int h = static_cast<int>(std::lround(s.cx * sn + s.cy * c));
  SetBounds(Left(), Top(), w, h);
}

void TRotateLabel::Paint() { DrawTo(Canvas(), 0, 0); }

void TRotateLabel::DrawTo(TCanvas* canvas, int X, int Y)
{
  TRect client = ClientRect();
  client.Left += X;
  client.Right += X;
  client.Top += Y;
  client.Bottom += Y;
  if (!transparent_) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
  }
  const UnicodeString text = Caption();
  if (text.IsEmpty())
    return;
  const TSize s = TextSize();
  canvas->Font()->Assign(Font());
  // Font orientation counts in tenths of a degree, so 90 becomes 900.
  canvas->Font()->SetOrientation(escapement_ * 10);
  canvas->Brush()->SetStyle(bsClear);
  // The text's origin (its top-left before turning), so that the turned
  // text fills the box from its corner.
  const double a = escapement_ * Pi / 180.0;
  const double c = std::cos(a), sn = std::sin(a);
  // Corners of the turned text relative to the origin, y downward.
  const double xs[4] = {0, s.cx * c, s.cx * c + s.cy * sn, s.cy * sn};
  const double ys[4] = {0, -s.cx * sn, -s.cx * sn + s.cy * c, s.cy * c};
  // The origin itself is corner 0 at (0, 0), so the minima cannot exceed zero and the shifts below
  // are never negative. For 100 by 20 at 90 degrees minY is -100, and the text starts 100 pixels
  // down and runs upward.
  double minX = 0, minY = 0;
  for (int i = 1; i < 4; ++i) {
    minX = std::fmin(minX, xs[i]);
    minY = std::fmin(minY, ys[i]);
  }
  canvas->TextOut(X + static_cast<int>(std::lround(-minX)), Y + static_cast<int>(std::lround(-minY)), text);
}

}  // namespace vcl
