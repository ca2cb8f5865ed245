/*
 * Wraps the system scroll bar control. Range, page and position live in the fields; SetParams
 * checks and clamps them, and UpdateWindow copies them to the window, if there is one. User
 * scrolling comes back as a notification reflected by the parent: WndProc turns its code into a
 * proposed position, lets OnScroll alter it, and then applies it through SetPosition.
 */
#include "vcl/TScrollBar.h"

#include <algorithm>

#include "vcl/Exception.h"

namespace vcl {

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner)
{
  SetControlStyle(TControlStyle{csDoubleClicks});
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL) > 0 ? GetSystemMetrics(SM_CYHSCROLL) : 16);
  SetTabStop(true);
}

void TScrollBar::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"SCROLLBAR");
  // The direction is a style read when the window is created, which is why SetKind has to recreate
  // it.
  Params.Style |= kind_ == sbVertical ? SBS_VERT : SBS_HORZ;
}

void TScrollBar::CreateWnd()
{
  // Settings made before the window existed are only in the fields and are passed on now.
  TWinControl::CreateWnd();
  UpdateWindow();
}

void TScrollBar::UpdateWindow()
{
  if (!HandleAllocated())
    return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = min_;
  si.nMax = max_;
  si.nPage = static_cast<UINT>(pageSize_);
  si.nPos = position_;
  SetScrollInfo(Handle(), SB_CTL, &si, TRUE);
}

void TScrollBar::SetKind(TScrollBarKind Value)
{
  if (kind_ == Value)
    return;
  kind_ = Value;
  // The bar turns: width and height change places.
  SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax)
{
  // Tested before anything is stored, so a refused call leaves the bar unchanged. The page may
  // cover the whole range but not more.
  if (AMax < AMin || pageSize_ > AMax - AMin + 1)
    throw EInvalidOperation(u"Scroll bar property out of range");
  // The last position at which a full page still fits: 0 to 100 with a page of 10 gives 100 - 9 =
  // 91. A page of 0 or 1 leaves the maximum itself reachable.
  int top = AMax - std::max(pageSize_ - 1, 0);
  APosition = std::clamp(APosition, AMin, std::max(AMin, top));
  // Compared before the fields change, while OnChange waits until fields and window agree.
  bool moved = APosition != position_;
  min_ = AMin;
  max_ = AMax;
  position_ = APosition;
  UpdateWindow();
  if (moved)
    Change();
}

void TScrollBar::SetPageSize(int Value)
{
  if (Value < 0 || Value > max_ - min_ + 1)
    throw EInvalidOperation(u"Scroll bar property out of range");
  pageSize_ = Value;
  // A larger page lowers the highest position: at 100 in a range of 0 to 100, a page of 10 moves
  // the bar to 91 and fires OnChange.
  SetParams(position_, min_, max_);
}

void TScrollBar::Change()
{
  if (OnChange)
    OnChange(this);
}

// The position is passed by reference, so a handler can replace it before WndProc applies it.
void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos)
{
  if (OnScroll)
    OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::WndProc(TMessage& Message)
{
  if (Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL) {
    struct Step {
      WORD sb;
      TScrollCode code;
    };
    static constexpr Step kCodes[] = {
        {SB_LINEUP, scLineUp},     {SB_LINEDOWN, scLineDown},      {SB_PAGEUP, scPageUp},
        {SB_PAGEDOWN, scPageDown}, {SB_THUMBPOSITION, scPosition}, {SB_THUMBTRACK, scTrack},
        {SB_TOP, scTop},           {SB_BOTTOM, scBottom},          {SB_ENDSCROLL, scEndScroll},
    };
    WORD sb = LOWORD(Message.WParam);
    const Step* step = std::find_if(std::begin(kCodes), std::end(kCodes), [sb](const Step& s) { return s.sb == sb; });
    Message.Result = 0;
    // Unknown codes are dropped without an event and without reaching the base class.
    if (step == std::end(kCodes))
      return;
    int pos = position_;
    switch (step->code) {
    case scLineUp:
      pos -= smallChange_;
      break;
    case scLineDown:
      pos += smallChange_;
      break;
    case scPageUp:
      pos -= largeChange_;
      break;
    case scPageDown:
      pos += largeChange_;
      break;
    case scPosition:
    case scTrack: {
      // The 32-bit thumb place (the message carries only 16 bits).
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_TRACKPOS;
      // If the query fails, the 16-bit place in the message has to do.
      pos = GetScrollInfo(Handle(), SB_CTL, &si) ? si.nTrackPos : static_cast<int>(HIWORD(Message.WParam));
      break;
    }
    case scTop:
      pos = min_;
      break;
    case scBottom:
      pos = max_;
      break;
    // The position stays as it is; the handler still learns that the scrolling has ended.
    case scEndScroll:
      break;
    }
    Scroll(step->code, pos);
    SetPosition(pos);
    return;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
