/*
 * Draws an etched frame with the caption set into its top edge and keeps child controls inside it.
 * The height of a "0" in the current font governs both the drawing and the client area, so a font
 * change realigns the children.
 */
#include "vcl/TGroupBox.h"

#include <algorithm>

#include "TextMeasure.h"

namespace vcl {

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                csReplicatable, csParentBackground});
  SetParentColor(true);
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::AdjustClientRect(TRect& Rect)
{
  TCustomControl::AdjustClientRect(Rect);
  int h = detail::MeasureText(Font(), u"0", DT_SINGLELINE, 0x7FFF).cy;
  // With a text height of 13, a rectangle of 0, 0, 185, 105 becomes 2, 13, 183, 103. The checks
  // below keep a very small box from giving an inverted rectangle.
  Rect = TRect(Rect.Left + 2, Rect.Top + h, Rect.Right - 2, Rect.Bottom - 2);
  if (Rect.Right < Rect.Left)
    Rect.Right = Rect.Left;
  if (Rect.Bottom < Rect.Top)
    Rect.Bottom = Rect.Top;
}

void TGroupBox::Paint()
{
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  // The style goes first because SetColor makes a clear brush solid only if the colour differs,
  // and this method leaves the brush clear.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  UnicodeString text = Caption();
  int h = canvas->TextHeight(u"0");
  // The top edge runs through the middle of the caption line, and the fill under the label later
  // wipes out the part behind the text.
  RECT frame = TRect(client.Left, client.Top + h / 2, client.Right, client.Bottom);
  DrawEdge(canvas->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  if (text.IsEmpty())
    return;
  TRect label(8, 0, 0, h);
  UnicodeString measured = text;
  canvas->TextRect(label, measured, tfCalcRect | tfSingleLine);
  // Leaves 2 pixels on each side of the text: a caption 40 wide measures from 8 to 48, so the gap
  // runs from 6 to 50, but never closer than 6 to the right edge.
  label = TRect(6, 0, std::min(client.Right - 6, label.Right + 2), h);
  canvas->FillRect(label);
  canvas->Brush()->SetStyle(bsClear);
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  TRect textRect(label.Left + 2, label.Top, label.Right, label.Bottom);
  canvas->TextRect(textRect, text, tfSingleLine | tfLeft | tfTop);
}

void TGroupBox::TextChanged()
{
  TCustomControl::TextChanged();
  Invalidate();
  Realign();
}

void TGroupBox::FontChanged()
{
  TCustomControl::FontChanged();
  Realign();
}

}  // namespace vcl
