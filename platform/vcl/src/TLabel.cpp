/*
 * Draws a text label without a window and, with autoSize_ set, fits its bounds to the text.
 * Changes of caption, font, wrapping or accelerator display lead to AdjustBounds, which measures
 * the text and sets the size. TextFlags serves both measuring and Paint, so that the two agree on
 * how the text is laid out.
 */
#include "vcl/TLabel.h"

#include "TextMeasure.h"

namespace vcl {

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetControlStyle(ControlStyle() << csOpaque << csReplicatable);
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

UINT TLabel::TextFlags() const
{
  // Indexed by TAlignment, whose order is left, right, centre.
  static constexpr UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  UINT flags = DT_EXPANDTABS | kAlign[alignment_];
  flags |= wordWrap_ ? DT_WORDBREAK : 0;
  if (!showAccelChar_)
    flags |= DT_NOPREFIX;
  return flags;
}

void TLabel::SetAlignment(TAlignment Value)
{
  if (alignment_ == Value)
    return;
  // Alignment does not alter the measured size, so a repaint is enough.
  alignment_ = Value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout Value)
{
  if (layout_ == Value)
    return;
  layout_ = Value;
  Invalidate();
}

void TLabel::SetWordWrap(bool Value)
{
  if (wordWrap_ == Value)
    return;
  wordWrap_ = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAutoSize(bool Value)
{
  if (autoSize_ == Value)
    return;
  autoSize_ = Value;
  AdjustBounds();
}

void TLabel::SetTransparent(bool Value)
{
  if (transparent_ == Value)
    return;
  transparent_ = Value;
  if (Value)
    SetControlStyle(ControlStyle() >> csOpaque);
  else
    SetControlStyle(ControlStyle() << csOpaque);
  Invalidate();
}

void TLabel::SetShowAccelChar(bool Value)
{
  if (showAccelChar_ == Value)
    return;
  showAccelChar_ = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetFocusControl(TWinControl* Value)
{
  if (focusControl_ == Value)
    return;
  // The notification lets Notification clear the pointer when the other control is destroyed;
  // without it focusControl_ would dangle.
  if (focusControl_)
    focusControl_->RemoveFreeNotification(this);
  focusControl_ = Value;
  if (Value)
    Value->FreeNotification(this);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation)
{
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == focusControl_)
    focusControl_ = nullptr;
}

void TLabel::TextChanged()
{
  TGraphicControl::TextChanged();
  AdjustBounds();
}

void TLabel::FontChanged()
{
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::Loaded()
{
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::AdjustBounds()
{
  // While the form is loading the properties are still incomplete, so Loaded makes up for the
  // skipped calls.
  if (!autoSize_ || ComponentState().Contains(csLoading))
    return;
  UINT flags = TextFlags();
  // With wrapping the width is given and only the height follows the text; without it the limit is
  // wide enough to keep the text on its own lines.
  int wrapWidth = wordWrap_ ? Width() : 0x7FFF;
  TSize size = detail::MeasureText(Font(), Caption(), flags & ~static_cast<UINT>(DT_CENTER | DT_RIGHT), wrapWidth);
  int left = Left();
  // A right-aligned label grows to the left.
  if (alignment_ == taRightJustify && !wordWrap_)
    left += Width() - size.cx;
  SetBounds(left, Top(), wordWrap_ ? Width() : size.cx, size.cy);
}

void TLabel::Paint()
{
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  if (!transparent_) {
    // The previous paint left the brush clear, and SetColor with an unchanged colour would not
    // make it solid again.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
  }
  canvas->Brush()->SetStyle(bsClear);
  UnicodeString text = Caption();
  if (text.IsEmpty())
    return;
  UINT flags = TextFlags();
  if (!wordWrap_)
    flags |= DT_SINGLELINE;
  TRect r = client;
  if (layout_ != tlTop) {
    TSize size = detail::MeasureText(Font(), text, TextFlags(), client.Width());
    // With a client height of 60 and text 20 high, room is 40: centred text starts at 20 and
    // bottom text at 40.
    int room = client.Height() - size.cy;
    r.Top += layout_ == tlCenter ? room / 2 : room;
  }
  if (!Enabled()) {
    // Disabled text looks engraved: a light copy goes one pixel down and to the right, and the
    // shadow-coloured text must be drawn after it to lie on top.
    TRect lit(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    canvas->Font()->SetColor(clBtnHighlight);
    UnicodeString t = text;
    canvas->TextRect(lit, t, static_cast<int>(flags));
    canvas->Font()->SetColor(clBtnShadow);
  }
  canvas->TextRect(r, text, static_cast<int>(flags));
}

}  // namespace vcl
