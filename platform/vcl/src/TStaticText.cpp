/*
 * Wraps the Windows STATIC control and, when autoSize_ is on, fits its bounds to the text.
 * Alignment, border and prefix handling are window styles, so their setters recreate the window
 * and CreateParams applies the new values. Changes that affect the measured size also go through
 * AdjustBounds.
 */
#include "vcl/TStaticText.h"

#include "TextMeasure.h"

namespace vcl {

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner)
{
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
}

void TStaticText::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"STATIC");
  // Indexed by alignment_, so the order left, right, centre must match TAlignment. SS_NOTIFY makes
  // the control report clicks to its parent.
  static constexpr DWORD kAlign[] = {SS_LEFT, SS_RIGHT, SS_CENTER};
  Params.Style |= kAlign[alignment_] | SS_NOTIFY;
  if (!showAccelChar_)
    Params.Style |= SS_NOPREFIX;
  if (borderStyle_ == sbsSingle)
    Params.Style |= WS_BORDER;
  if (borderStyle_ == sbsSunken)
    Params.ExStyle |= WS_EX_STATICEDGE;
}

void TStaticText::SetAlignment(TAlignment Value)
{
  if (alignment_ == Value)
    return;
  alignment_ = Value;
  RecreateWnd();
}

void TStaticText::SetAutoSize(bool Value)
{
  if (autoSize_ == Value)
    return;
  autoSize_ = Value;
  AdjustBounds();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle Value)
{
  if (borderStyle_ == Value)
    return;
  borderStyle_ = Value;
  RecreateWnd();
  AdjustBounds();
}

void TStaticText::SetShowAccelChar(bool Value)
{
  if (showAccelChar_ == Value)
    return;
  showAccelChar_ = Value;
  RecreateWnd();
  AdjustBounds();
}

void TStaticText::SetFocusControl(TWinControl* Value)
{
  if (focusControl_ == Value)
    return;
  // The old control's registration is dropped before the new one is made; Notification then clears
  // the pointer if the current control is destroyed.
  if (focusControl_)
    focusControl_->RemoveFreeNotification(this);
  focusControl_ = Value;
  if (Value)
    Value->FreeNotification(this);
}

void TStaticText::Notification(TComponent* AComponent, TOperation Operation)
{
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == focusControl_)
    focusControl_ = nullptr;
}

void TStaticText::TextChanged()
{
  TWinControl::TextChanged();
  AdjustBounds();
}

void TStaticText::FontChanged()
{
  TWinControl::FontChanged();
  AdjustBounds();
}

void TStaticText::AdjustBounds()
{
  // Bounds are left alone while loading, when properties may still be incomplete.
  if (!autoSize_ || ComponentState().Contains(csLoading))
    return;
  TSize size = detail::MeasureText(Font(), Text(), DT_SINGLELINE | (showAccelChar_ ? 0 : DT_NOPREFIX), 0x7FFF);
  int frame = borderStyle_ == sbsNone ? 0 : 2;
  int width = size.cx + frame, height = size.cy + frame;
  int left = Left();
  // Keeps the right edge in place: at Left 10 and Width 65, a new width of 45 moves Left to 30.
  if (alignment_ == taRightJustify)
    left += Width() - width;
  SetBounds(left, Top(), width, height);
}

}  // namespace vcl
