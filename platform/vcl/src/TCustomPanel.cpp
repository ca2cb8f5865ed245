/*
 * Paints a container with up to two bevels, a border gap between them and a one-line caption.
 * AdjustClientRect keeps child controls inside the same insets that Paint uses, so the two must be
 * changed together. Setters that alter those insets go through Changed(), which lays out the
 * children and repaints; setters for the caption's place only repaint, and the border style needs
 * a new window.
 */
#include "vcl/TCustomPanel.h"

namespace vcl {

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
  // Builds on the inherited style. Without csSetCaption the panel does not take its name as its
  // caption.
  SetControlStyle(ControlStyle() << csAcceptsControls << csOpaque >> csSetCaption);
  SetDefaultColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::Changed()
{
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value)
{
  if (Value == bevelInner_)
    return;
  bevelInner_ = Value;
  Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value)
{
  if (Value == bevelOuter_)
    return;
  bevelOuter_ = Value;
  Changed();
}

void TCustomPanel::SetBevelWidth(int Value)
{
  // Clamped before the comparison, so that setting 0 when the width is already 1 counts as no
  // change.
  if (Value < 1)
    Value = 1;
  if (Value == bevelWidth_)
    return;
  bevelWidth_ = Value;
  Changed();
}

void TCustomPanel::SetBorderWidth(int Value)
{
  if (Value < 0)
    Value = 0;
  if (Value == borderWidth_)
    return;
  borderWidth_ = Value;
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value)
{
  if (Value != bsSingle)
    Value = bsNone;
  if (Value == borderStyle_)
    return;
  borderStyle_ = Value;
  // The edge is an extended window style given at creation, so an existing window is made again;
  // otherwise CreateParams picks it up later.
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomPanel::SetAlignment(TAlignment Value)
{
  if (Value == alignment_)
    return;
  alignment_ = Value;
  Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TTextLayout Value)
{
  if (Value == verticalAlignment_)
    return;
  verticalAlignment_ = Value;
  Invalidate();
}

void TCustomPanel::CreateParams(TCreateParams& Params)
{
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle)
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Repainting after a new size is the panel's own (Resize).
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::AdjustClientRect(TRect& Rect)
{
  TCustomControl::AdjustClientRect(Rect);
  // With a border width of 2, a bevel width of 1 and both bevels shown, each side gives up 2 + 1 +
  // 1 = 4 pixels.
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone)
    inset += bevelWidth_;
  if (bevelInner_ != bvNone)
    inset += bevelWidth_;
  Rect = TRect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset);
}

// Draws bevelWidth_ nested frames, each one pixel thick, and shrinks Rect by one pixel a side for
// each. The caller goes on with what is left: 100 by 40 becomes 96 by 36 at width 2.
void TCustomPanel::DrawBevel(TRect& Rect, TBevelCut Cut)
{
  if (Cut == bvNone)
    return;
  TColor topLeft = clBtnHighlight, bottomRight = clBtnShadow;
  if (Cut == bvLowered)
    std::swap(topLeft, bottomRight);
  // A bvSpace bevel takes up its room but is drawn in the panel's own colour, so it does not show.
  if (Cut == bvSpace)
    topLeft = bottomRight = Color();
  TCanvas* c = Canvas();
  for (int i = 0; i < bevelWidth_; ++i) {
    // A panel smaller than its bevels runs out of room, and the frames stop there.
    if (Rect.Width() <= 0 || Rect.Height() <= 0)
      break;
    c->Brush()->SetColor(topLeft);
    c->FillRect(TRect(Rect.Left, Rect.Top, Rect.Right, Rect.Top + 1));
    c->FillRect(TRect(Rect.Left, Rect.Top, Rect.Left + 1, Rect.Bottom));
    // Drawn second, so the shadow side owns the top right and bottom left corners.
    c->Brush()->SetColor(bottomRight);
    c->FillRect(TRect(Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom));
    c->FillRect(TRect(Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom));
    Rect = TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
  }
}

void TCustomPanel::Paint()
{
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  DrawBevel(r, bevelOuter_);
  r = TRect(r.Left + borderWidth_, r.Top + borderWidth_, r.Right - borderWidth_, r.Bottom - borderWidth_);
  DrawBevel(r, bevelInner_);
  UnicodeString caption = Caption();
  if (caption.IsEmpty() || r.IsEmpty())
    return;
  // Both tables are indexed by the enum values, so their order must follow TAlignment and
  // TTextLayout. DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE.
  static const int kHorizontal[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static const int kVertical[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(bsClear);
  int format = DT_SINGLELINE | DT_EXPANDTABS | kHorizontal[alignment_] | kVertical[verticalAlignment_];
  // Must follow the Assign above, which would overwrite the grey.
  if (!Enabled())
    c->Font()->SetColor(clGrayText);
  c->TextRect(r, caption, format);
  c->Brush()->SetStyle(bsSolid);
}

void TCustomPanel::Resize()
{
  // The bevels sit at the edges: a new size paints everything again.
  if (FullRepaint)
    Invalidate();
  TCustomControl::Resize();
}

void TCustomPanel::TextChanged()
{
  TCustomControl::TextChanged();
  Invalidate();
}

void TCustomPanel::WndProc(TMessage& Message)
{
  // The panel paints every pixel of itself.
  if (Message.Msg == WM_ERASEBKGND) {
    // A nonzero result says the background is done, which avoids a flash of erased background
    // before Paint.
    Message.Result = 1;
    return;
  }
  TCustomControl::WndProc(Message);
}

}  // namespace vcl
