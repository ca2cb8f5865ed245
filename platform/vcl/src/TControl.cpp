/*
 * Implements a control that needs no window of its own: bounds, font, colour, hint and anchors
 * live in fields, while painting and alignment are asked of parent_. Many property changes travel
 * as CM_ messages through Perform and WindowProc to WndProc, which calls hooks such as
 * FontChanged; mouse messages end in the Click and Mouse methods there. Two file-wide pointers
 * remember which control has the mouse capture and which one the mouse is over, and the destructor
 * clears them.
 */
#include "vcl/TControl.h"

#include <algorithm>

#include "ControlActionGlue.h"
#include "vcl/TApplication.h"
#include "vcl/TCustomForm.h"
#include "vcl/TWinControl.h"

namespace vcl {

namespace {

// Set only for a control without a window, whose parent then holds the system's capture; null in
// the other cases.
TControl* captureControl = nullptr;
// The control that last received a mouse move; MouseEntered compares against it to send the leave
// and enter messages in pairs.
TControl* mouseControl = nullptr;

// The anchors that go with each alignment.
constexpr TAnchors kAlignAnchors[] = {
    TAnchors{akLeft, akTop},                     // alNone
    TAnchors{akLeft, akTop, akRight},            // alTop
    TAnchors{akLeft, akRight, akBottom},         // alBottom
    TAnchors{akLeft, akTop, akBottom},           // alLeft
    TAnchors{akRight, akTop, akBottom},          // alRight
    TAnchors{akLeft, akTop, akRight, akBottom},  // alClient
    TAnchors{akLeft, akTop},                     // alCustom
};

// The macros keep the sign, so a captured mouse left of or above the client area gives negative
// coordinates.
TPoint PosOf(LPARAM lParam) { return TPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

}  // namespace

TShiftState KeyboardStateToShiftState()
{
  TShiftState s;
  // The high bit of the result means pressed and makes the SHORT negative; the low bit is only the
  // toggle state.
  if (GetKeyState(VK_SHIFT) < 0)
    s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0)
    s << ssCtrl;
  if (GetKeyState(VK_MENU) < 0)
    s << ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0)
    s << ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0)
    s << ssRight;
  if (GetKeyState(VK_MBUTTON) < 0)
    s << ssMiddle;
  return s;
}

TShiftState KeysToShiftState(WORD Keys)
{
  struct Flag {
    WORD mk;
    TShiftStateValue value;
  };
  static constexpr Flag kFlags[] = {
      {MK_SHIFT, ssShift}, {MK_CONTROL, ssCtrl}, {MK_LBUTTON, ssLeft}, {MK_RBUTTON, ssRight}, {MK_MBUTTON, ssMiddle},
  };
  TShiftState s;
  for (const Flag& f : kFlags)
    if (Keys & f.mk)
      s << f.value;
  // The MK_ flags of a mouse message have no bit for Alt, so the keyboard is asked.
  if (GetKeyState(VK_MENU) < 0)
    s << ssAlt;
  return s;
}

UnicodeString GetShortHint(const UnicodeString& Hint)
{
  // Pos counts from 1 and gives 0 when there is no bar. For "Open|Opens a file" the bar is at 5,
  // and the 4 characters before it are the short hint.
  int bar = Hint.Pos(u"|");
  return bar == 0 ? Hint : Hint.SubString(1, bar - 1);
}

UnicodeString GetLongHint(const UnicodeString& Hint)
{
  // In the same example 17 - 5 = 12 characters are taken from position 6, "Opens a file". A hint
  // without a bar serves as both short and long.
  int bar = Hint.Pos(u"|");
  return bar == 0 ? Hint : Hint.SubString(bar + 1, Hint.Length() - bar);
}

TControl* GetCaptureControl()
{
  HWND capture = GetCapture();
  TWinControl* owner = TWinControl::FindControl(capture);
  if (!owner)
    return nullptr;
  // The remembered control counts only while its own parent holds the capture; once another window
  // has taken it, the old pointer is passed over.
  if (captureControl && captureControl->Parent() == owner)
    return captureControl;
  return owner;
}

void SetCaptureControl(TControl* Control)
{
  captureControl = nullptr;
  if (!Control) {
    ReleaseCapture();
    return;
  }
  if (auto* win = dynamic_cast<TWinControl*>(Control)) {
    SetCapture(win->Handle());
    return;
  }
  // The parent's window takes the capture on the control's behalf. A control without a parent gets
  // none.
  if (TWinControl* parent = Control->Parent()) {
    SetCapture(parent->Handle());
    captureControl = Control;
  }
}

// ------------------------------------------------------------------ TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
  // Perform goes through this function object, so a replacement sees each message sent that way
  // before WndProc does.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_.OnChange = [this](TObject*) { FontOnChange(); };
  // Applies the current bounds again so that new limits take effect at once; if they already fit,
  // SetBounds returns early.
  constraints_.OnChange = [this](TObject*) { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl()
{
  Destroying();
  // The system's capture belongs to the parent's window and would outlive this control, leaving
  // captureControl pointing at a dead object.
  if (captureControl == this) {
    captureControl = nullptr;
    ReleaseCapture();
  }
  if (mouseControl == this)
    mouseControl = nullptr;
  if (parent_)
    parent_->RemoveControl(this);
  actionLink_.reset();
}

void TControl::SetParent(TWinControl* AParent)
{
  if (parent_ == AParent)
    return;
  // Walks up from the new parent and throws if it meets this control, which would close a loop.
  // This comes before the old parent is left, so a refused change alters nothing.
  for (TControl* p = AParent; p; p = p->parent_)
    if (p == this)
      throw EInvalidOperation(u"A control cannot have itself or a child as its parent");
  if (parent_)
    parent_->RemoveControl(this);
  if (AParent)
    AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
  constraints_.Apply(AWidth, AHeight);
  // CanResize may adjust the size through its references or refuse it. A refusal restores the old
  // size only; the move to the new position still takes place.
  if ((AWidth != width_ || AHeight != height_) && !CanResize(AWidth, AHeight)) {
    AWidth = width_;
    AHeight = height_;
  }
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
    return;
  bool sized = AWidth != width_ || AHeight != height_;
  // The place left behind is the parent's to paint again, background and
  // all, also when the control itself is opaque (a label that shrinks).
  if (parent_ && parent_->HandleAllocated() && visible_) {
    RECT before = BoundsRect();
    InvalidateRect(parent_->Handle(), &before, TRUE);
  }
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  // A move from elsewhere makes the recorded anchor reference out of date. During AnchorTo it
  // stays, as all later sizes are reckoned from it.
  if (!anchoring_)
    anchorsValid_ = false;
  Invalidate();
  if (sized)
    Resize();
  // Comes last, when the new bounds are stored and Resize has run, so the parent aligns with the
  // final values.
  RequestAlign();
}

// Only takes the bounds over into the fields: no constraints, no repaint, no Resize and no
// alignment.
void TControl::UpdateBoundsRect(const TRect& R)
{
  left_ = R.Left;
  top_ = R.Top;
  width_ = R.Width();
  height_ = R.Height();
  if (!anchoring_)
    anchorsValid_ = false;
}

TRect TControl::ClientRect() { return TRect(0, 0, width_, height_); }

// Keeps the difference between outer and client size: with a width of 200, a client width of 184
// and 300 asked for, the new width is 200 - 184 + 300 = 316.
void TControl::SetClientWidth(int Value) { SetWidth(width_ - ClientWidth() + Value); }

void TControl::SetClientHeight(int Value) { SetHeight(height_ - ClientHeight() + Value); }

// Adds up the positions along the chain of parents; a control without a parent answers with its
// own position.
TPoint TControl::ClientOrigin()
{
  if (!parent_)
    return TPoint(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return TPoint(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& Point)
{
  TPoint o = ClientOrigin();
  return TPoint(Point.X + o.X, Point.Y + o.Y);
}

TPoint TControl::ScreenToClient(const TPoint& Point)
{
  TPoint o = ClientOrigin();
  return TPoint(Point.X - o.X, Point.Y - o.Y);
}

void TControl::SetVisible(bool Value)
{
  if (visible_ == Value)
    return;
  // What a hidden control leaves is the parent's background: erased even
  // where an opaque control would have painted over it.
  if (!Value && parent_ && parent_->HandleAllocated()) {
    RECT r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, TRUE);
  }
  // Has to change before the Invalidate below, which does nothing while the control counts as
  // hidden.
  visible_ = Value;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  if (Value)
    Invalidate();
  RequestAlign();
}

void TControl::Show() { SetVisible(true); }

// One hidden ancestor is enough for false, and so is having no parent.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool Value)
{
  if (enabled_ == Value)
    return;
  enabled_ = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetAlign(TAlign Value)
{
  if (align_ == Value)
    return;
  TAlign old = align_;
  align_ = Value;
  // An alignment replaces anchors set earlier: alTop, for example, brings left, top and right. The
  // table is indexed by the TAlign value, so both must keep the same order.
  anchors_ = kAlignAnchors[Value];
  anchorsValid_ = false;
  // A control that leaves an alignment keeps the size it was given.
  if (old != alNone || Value != alNone)
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value)
{
  if (anchors_ == Value)
    return;
  anchors_ = Value;
  anchorsValid_ = false;
  RequestAlign();
}

void TControl::SetParentFont(bool Value)
{
  if (parentFont_ == Value)
    return;
  parentFont_ = Value;
  if (Value)
    TakeParentFont();
}

void TControl::TakeParentFont()
{
  if (!parent_)
    return;
  // Tells FontOnChange that the new font comes from the parent. Otherwise the copy would clear
  // parentFont_ and the control would stop following its parent.
  takingFont_ = true;
  try {
    font_.Assign(parent_->Font());
  } catch (...) {
    takingFont_ = false;
    throw;
  }
  takingFont_ = false;
}

void TControl::FontOnChange()
{
  if (!takingFont_)
    parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value)
{
  // Cleared before the comparison, so setting even the present colour ends the following of the
  // parent's.
  parentColor_ = false;
  if (color_ == Value)
    return;
  color_ = Value;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value)
{
  if (parentColor_ == Value)
    return;
  parentColor_ = Value;
  if (Value)
    TakeParentColor();
}

void TControl::TakeParentColor()
{
  if (!parent_ || color_ == parent_->Color())
    return;
  color_ = parent_->Color();
  Perform(CM_COLORCHANGED, 0, 0);
}

UnicodeString TControl::Text() const { return text_; }

void TControl::SetText(const UnicodeString& Value)
{
  if (text_ == Value)
    return;
  text_ = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
}

// While the parent's setting is followed the question climbs the chain of parents; showHint_
// counts only where the following ends.
bool TControl::ShowHint() const
{
  if (parentShowHint_ && parent_)
    return parent_->ShowHint();
  return showHint_;
}

void TControl::SetShowHint(bool Value)
{
  parentShowHint_ = false;
  showHint_ = Value;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value)
{
  if (parentShowHint_ == Value)
    return;
  if (Value)
    showHint_ = ShowHint();
  parentShowHint_ = Value;
  Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value)
{
  if (cursor_ == Value)
    return;
  cursor_ = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* Value)
{
  if (popupMenu_ == Value)
    return;
  // The tie to the old menu is dropped before the pointer changes. The tie to the new one brings
  // its end to Notification, which clears popupMenu_.
  if (popupMenu_)
    RemoveFreeNotification(detail::PopupMenuComponent(popupMenu_));
  popupMenu_ = Value;
  if (popupMenu_)
    FreeNotification(detail::PopupMenuComponent(popupMenu_));
}

TBasicAction* TControl::Action() const { return detail::LinkedAction(actionLink_); }

void TControl::SetAction(TBasicAction* Value) { detail::SetLinkedAction(this, actionLink_, Value); }

void TControl::SetActionChecked(bool) {}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults)
{
  detail::TakeActionState(this, Sender, CheckDefaults);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && popupMenu_ && AComponent == detail::PopupMenuComponent(popupMenu_))
    popupMenu_ = nullptr;
}

void TControl::Invalidate()
{
  if (!parent_ || !parent_->HandleAllocated() || !visible_)
    return;
  RECT r = BoundsRect();
  // An opaque control paints its whole area itself, so the background is not erased first, which
  // avoids flicker.
  InvalidateRect(parent_->Handle(), &r, controlStyle_.Contains(csOpaque) ? FALSE : TRUE);
}

void TControl::Repaint()
{
  Invalidate();
  Update();
}

void TControl::Update()
{
  if (parent_)
    parent_->Update();
}

// Handles the message before returning, without the message queue. The result is 0 unless a
// handler sets it.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
  TMessage m{Msg, WParam, LParam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::SetZOrderPosition(int Index)
{
  if (!parent_)
    return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end())
    return;
  list.erase(it);
  // Clamped after the erase, when the list is one shorter: with 3 controls, a wanted index of 3
  // becomes 2, the end of the remaining list. SetZOrder counts on this when it passes
  // ControlCount. The end of the list is the front.
  Index = std::clamp(Index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + Index, this);
  Invalidate();
}

void TControl::SetZOrder(bool TopMost)
{
  if (!parent_)
    return;
  SetZOrderPosition(TopMost ? parent_->ControlCount() : 0);
}

void TControl::BringToFront() { SetZOrder(true); }

void TControl::SendToBack() { SetZOrder(false); }

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value)
{
  if (MouseCapture() == Value)
    return;
  SetCaptureControl(Value ? this : nullptr);
}

void TControl::Click()
{
  // A linked action that handles the click takes the place of OnClick.
  if (detail::ExecuteLinkedAction(this, actionLink_))
    return;
  if (OnClick)
    OnClick(this);
}

void TControl::DblClick()
{
  if (OnDblClick)
    OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (OnMouseDown)
    OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
  if (OnMouseMove)
    OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
  bool handled = false;
  if (OnMouseWheel)
    OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TControl::Resize()
{
  if (OnResize)
    OnResize(this);
}

void TControl::Loaded() {}

void TControl::SetDefaultColor(TColor Value)
{
  // Written without SetColor, so parentColor_ keeps its value, and ColorChanged is called directly
  // instead of through a message.
  color_ = Value;
  ColorChanged();
}

void TControl::TextChanged() {}

bool TControl::CanResize(int& NewWidth, int& NewHeight)
{
  bool resize = true;
  if (OnCanResize)
    OnCanResize(this, NewWidth, NewHeight, resize);
  return resize;
}

void TControl::RequestAlign()
{
  if (parent_)
    parent_->AlignControl(this);
}

void TControl::FontChanged() { Invalidate(); }

void TControl::ColorChanged() { Invalidate(); }

void TControl::VisibleChanged() {}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::DoMouseDown(TMouseButton Button, TShiftState Shift, LPARAM Pos)
{
  if (controlStyle_.Contains(csNoStdEvents))
    return;
  TPoint p = PosOf(Pos);
  MouseDown(Button, Shift, p.X, p.Y);
}

void TControl::DoMouseUp(TMouseButton Button, LPARAM Pos, bool leftUp)
{
  TPoint p = PosOf(Pos);
  // The press set csClicked. It is used up by the release, but only a release inside the client
  // area makes a click, so dragging off the control cancels it.
  if (leftUp && controlState_.Contains(csClicked)) {
    controlState_ >> csClicked;
    if (ClientRect().Contains(p))
      Click();
  }
  if (!controlStyle_.Contains(csNoStdEvents)) {
    TShiftState shift = KeyboardStateToShiftState();
    // A release reports only the modifier keys, not the mouse buttons still held.
    shift >> ssLeft >> ssRight >> ssMiddle;
    MouseUp(Button, shift, p.X, p.Y);
  }
}

void TControl::MouseEntered()
{
  if (mouseControl == this)
    return;
  TControl* old = mouseControl;
  // Set before the leave message goes out, so that a handler causing another mouse move finds the
  // new state and does not start this one again.
  mouseControl = this;
  if (old)
    old->Perform(CM_MOUSELEAVE, 0, 0);
  if (mouseControl != this)
    return;  // a handler moved on
  Perform(CM_MOUSEENTER, 0, 0);
  if (Application) {
    // The hint of the control, else of the nearest parent that has one.
    UnicodeString hint;
    for (TControl* c = this; c; c = c->parent_)
      if (!c->hint_.IsEmpty()) {
        hint = c->hint_;
        break;
      }
    // With no hint found on the way up, the empty string clears the hint shown before.
    Application->SetHint(GetLongHint(hint));
  }
}

void TControl::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    // The window's own handling first (a system control presses itself).
    DefaultHandler(Message);
    // A control that does not ask for double clicks treats the second press as a plain one, so it
    // gives a second Click on release. For a real double click csClicked is not set, and the
    // release adds no Click after DblClick.
    bool dbl = Message.Msg == WM_LBUTTONDBLCLK && controlStyle_.Contains(csDoubleClicks);
    if (controlStyle_.Contains(csCaptureMouse))
      SetMouseCapture(true);
    if (controlStyle_.Contains(csClickEvents)) {
      if (dbl)
        DblClick();
      else
        controlState_ << csClicked;
    }
    TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
    if (dbl)
      shift << ssDouble;
    controlState_ << csLButtonDown;
    DoMouseDown(mbLeft, shift, Message.LParam);
    return;
  }
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONDBLCLK: {
    DefaultHandler(Message);
    bool right = Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_RBUTTONDBLCLK;
    TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
    if ((Message.Msg == WM_RBUTTONDBLCLK || Message.Msg == WM_MBUTTONDBLCLK) && controlStyle_.Contains(csDoubleClicks))
      shift << ssDouble;
    DoMouseDown(right ? mbRight : mbMiddle, shift, Message.LParam);
    return;
  }
  case WM_LBUTTONUP:
    DefaultHandler(Message);
    // Released only if this control still has the capture, and before DoMouseUp, so that a Click
    // handler runs without it.
    if (controlStyle_.Contains(csCaptureMouse) && MouseCapture())
      SetMouseCapture(false);
    controlState_ >> csLButtonDown;
    DoMouseUp(mbLeft, Message.LParam, true);
    return;
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    DefaultHandler(Message);
    DoMouseUp(Message.Msg == WM_RBUTTONUP ? mbRight : mbMiddle, Message.LParam, false);
    return;
  case WM_MOUSEMOVE: {
    DefaultHandler(Message);
    MouseEntered();
    if (!controlStyle_.Contains(csNoStdEvents)) {
      TPoint p = PosOf(Message.LParam);
      MouseMove(KeysToShiftState(LOWORD(Message.WParam)), p.X, p.Y);
    }
    return;
  }
  case WM_MOUSEWHEEL: {
    // The wheel message carries its position in screen coordinates, unlike the other mouse
    // messages here, and it is passed on unconverted. A handled turn skips DefaultHandler.
    TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
    if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam), PosOf(Message.LParam))) {
      Message.Result = 1;
      return;
    }
    DefaultHandler(Message);
    return;
  }
  case CM_MOUSEENTER:
    if (OnMouseEnter)
      OnMouseEnter(this);
    return;
  case CM_MOUSELEAVE:
    if (OnMouseLeave)
      OnMouseLeave(this);
    return;
  case CM_TEXTCHANGED:
    TextChanged();
    // Repaints here rather than in TextChanged, so an override of that hook need not do it.
    Invalidate();
    return;
  case CM_FONTCHANGED:
    FontChanged();
    return;
  case CM_COLORCHANGED:
    ColorChanged();
    return;
  case CM_VISIBLECHANGED:
    VisibleChanged();
    return;
  case CM_ENABLEDCHANGED:
    EnabledChanged();
    return;
  // The parent's change is taken over only by a control that still follows it; one with its own
  // font ignores the message. Colours below work alike.
  case CM_PARENTFONTCHANGED:
    if (parentFont_)
      TakeParentFont();
    return;
  case CM_PARENTCOLORCHANGED:
    if (parentColor_)
      TakeParentColor();
    return;
  default:
    break;
  }
  DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage&) {}

// Records the present bounds and the parent's client size as the pair from which AnchorTo reckons.
void TControl::UpdateAnchorRules()
{
  if (!parent_)
    return;
  TRect client = parent_->ClientRect();
  anchorBounds_ = BoundsRect();
  anchorParentSize_ = TSize(client.Width(), client.Height());
  anchorsValid_ = true;
}

void TControl::AnchorTo(int parentWidth, int parentHeight)
{
  // The first call after the reference was dropped only records a new one and moves nothing; later
  // calls measure against it.
  if (!anchorsValid_) {
    anchorBounds_ = BoundsRect();
    anchorParentSize_ = TSize(parentWidth, parentHeight);
    anchorsValid_ = true;
    return;
  }
  // Differences are taken from the recorded reference, not from the last size, so rounding does
  // not build up over many small resizes. If the parent grows from 200 to 300, a control at 50
  // with width 40 becomes 140 wide when anchored left and right, moves to 150 when anchored right
  // only, and with neither keeps its centre in proportion: (50 + 20) * 300 / 200 - 20 = 85.
  int dx = parentWidth - anchorParentSize_.cx;
  int dy = parentHeight - anchorParentSize_.cy;
  TRect r = anchorBounds_;
  int left = r.Left, top = r.Top, width = r.Width(), height = r.Height();
  bool l = anchors_.Contains(akLeft), rt = anchors_.Contains(akRight);
  if (l && rt)
    width += dx;
  else if (rt)
    left += dx;
  else if (!l && anchorParentSize_.cx > 0)
    left = (r.Left + r.Width() / 2) * parentWidth / anchorParentSize_.cx - r.Width() / 2;
  // The vertical direction follows the same four cases with top and bottom.
  bool t = anchors_.Contains(akTop), b = anchors_.Contains(akBottom);
  if (t && b)
    height += dy;
  else if (b)
    top += dy;
  else if (!t && anchorParentSize_.cy > 0)
    top = (r.Top + r.Height() / 2) * parentHeight / anchorParentSize_.cy - r.Height() / 2;
  // A parent that shrinks by more than the control's size would give a negative one: 40 - 60
  // becomes 0. The reference keeps the 40, so the size returns when the parent grows again.
  if (width < 0)
    width = 0;
  if (height < 0)
    height = 0;
  // Keeps SetBounds from dropping the reference this calculation rests on; cleared on the
  // exception path as well, or later moves would no longer renew it.
  anchoring_ = true;
  try {
    SetBounds(left, top, width, height);
  } catch (...) {
    anchoring_ = false;
    throw;
  }
  anchoring_ = false;
}

}  // namespace vcl
