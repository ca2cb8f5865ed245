/*
 * Implements a button without its own window that either springs back or stays down as part of an
 * exclusive group. The mouse handlers move state_ between its up, pressed and exclusive looks,
 * while down_ holds the latched value that outlives a press. SetDown and UpdateExclusive keep at
 * most one button down among siblings that share a nonzero groupIndex_. Paint derives edge, face
 * colour and content offset from state_.
 */
#include "vcl/TSpeedButton.h"

#include <algorithm>

#include "ButtonGlyph.h"
#include "vcl/TWinControl.h"

namespace vcl {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>())
{
  SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks});
  SetBounds(0, 0, 23, 22);
  SetParentColor(true);
  // Changes made directly on the bitmap, not only through SetGlyph, must also recount the images
  // and repaint.
  glyph_->OnChange = [this](TObject*) { GlyphChanged(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::GlyphChanged()
{
  // A strip whose width is a whole multiple of its height counts as square images side by side: 64
  // by 16 gives 4, while 80 by 16 gives 5 and falls back to 1. Other proportions leave numGlyphs_
  // alone. The height test also prevents a division by zero.
  if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    int n = glyph_->Width() / glyph_->Height();
    numGlyphs_ = n >= 1 && n <= 4 ? n : 1;
  }
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value)
{
  if (Value)
    glyph_->Assign(Value);
  else
    glyph_->SetSize(0, 0);
  GlyphChanged();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs Value)
{
  numGlyphs_ = std::clamp(Value, 1, 4);
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value)
{
  layout_ = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(int Value)
{
  margin_ = std::max(-1, Value);
  Invalidate();
}

void TSpeedButton::SetSpacing(int Value)
{
  spacing_ = std::max(-1, Value);
  Invalidate();
}

void TSpeedButton::SetFlat(bool Value)
{
  flat_ = Value;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value)
{
  if (groupIndex_ == Value)
    return;
  groupIndex_ = Value;
  // The latch is cleared directly because SetDown would refuse to release the button when
  // allowAllUp_ is false.
  if (Value == 0 && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value)
{
  // Without a group there is nothing to latch, so a request to go down becomes a request to come
  // up.
  if (groupIndex_ == 0)
    Value = false;
  if (Value == down_)
    return;
  // The down button of a group without AllowAllUp comes up only when
  // another one goes down.
  if (down_ && !allowAllUp_)
    return;
  down_ = Value;
  state_ = Value ? bsExclusive : bsUp;
  Invalidate();
  if (Value)
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value)
{
  allowAllUp_ = Value;
  UpdateExclusive();
}

void TSpeedButton::SetActionChecked(bool Value)
{
  if (groupIndex_ != 0)
    SetDown(Value);
}

// Copies this button's allowAllUp_ to its group and, if this button is down, releases the others.
// It writes their fields directly, since calling SetDown on them would be refused when allowAllUp_
// is false.
void TSpeedButton::UpdateExclusive()
{
  TWinControl* parent = Parent();
  if (!parent || groupIndex_ == 0)
    return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
    if (!other || other == this || other->groupIndex_ != groupIndex_)
      continue;
    other->allowAllUp_ = allowAllUp_;
    if (down_ && other->down_) {
      other->down_ = false;
      other->state_ = bsUp;
      other->Invalidate();
    }
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled())
    return;
  // A latched button keeps its exclusive state on the press itself; it only looks pressed once the
  // mouse moves inside it.
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!dragging_)
    return;
  bool inside = ClientRect().Contains(TPoint(X, Y));
  // Dragging outside shows the resting look, so the user can see that a release there will not
  // click.
  TButtonState next = inside ? bsDown : (down_ ? bsExclusive : bsUp);
  if (next != state_) {
    state_ = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!dragging_ || Button != mbLeft)
    return;
  dragging_ = false;
  bool inside = ClientRect().Contains(TPoint(X, Y));
  if (groupIndex_ == 0) {
    state_ = bsUp;
    Invalidate();
  } else if (inside) {
    // SetDown may refuse, as when the only down button of a group without AllowAllUp is clicked.
    // state_ is therefore recomputed from down_, not from the requested value.
    SetDown(!down_);
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
  } else {
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
  }
  // Click comes last so that its handlers see the final down_ and state_.
  if (inside)
    Click();
}

void TSpeedButton::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CM_MOUSEENTER:
    mouseIn_ = true;
    if (flat_ && Enabled())
      Invalidate();
    break;
  case CM_MOUSELEAVE:
    mouseIn_ = false;
    if (flat_ && Enabled())
      Invalidate();
    break;
  // Disabling cancels a press in progress; with dragging_ cleared, the later MouseUp returns early
  // and does not click.
  case CM_ENABLEDCHANGED:
    if (!Enabled()) {
      dragging_ = false;
      state_ = down_ ? bsExclusive : bsUp;
    }
    break;
  default:
    break;
  }
  TGraphicControl::WndProc(Message);
}

void TSpeedButton::Paint()
{
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  bool pressed = state_ == bsDown || state_ == bsExclusive;
  canvas->Brush()->SetStyle(bsSolid);
  // A button that stays down shows a lighter face.
  canvas->Brush()->SetColor(state_ == bsExclusive && !dragging_ ? cl3DLight : clBtnFace);
  canvas->FillRect(r);
  // A flat button has an edge only while pressed or while the mouse is over it and it is enabled.
  if (!flat_ || pressed || (mouseIn_ && Enabled())) {
    RECT edge = r;
    UINT kind = pressed ? (flat_ ? BDR_SUNKENOUTER : EDGE_SUNKEN) : (flat_ ? BDR_RAISEDINNER : EDGE_RAISED);
    DrawEdge(canvas->Handle(), &edge, kind, BF_RECT);
  }
  // The content area leaves two pixels on each side for the edge, and pressed content shifts by
  // one pixel right and down.
  TRect face(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  TButtonState shown = !Enabled() ? bsDisabled : state_;
  TPoint offset = pressed ? TPoint(1, 1) : TPoint(0, 0);
  detail::DrawGlyphAndCaption(canvas, face, offset, Caption(), layout_, margin_, spacing_, glyph_.get(), numGlyphs_,
                              shown);
}

}  // namespace vcl
