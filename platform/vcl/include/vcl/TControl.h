// The root of the visual controls: a rectangle in a parent control, with
// text, font, colour, hint, cursor, mouse events, alignment and anchors, a
// pop-up menu and an action.
//
// A control without a window of its own (TGraphicControl) is painted by its
// parent and gets its mouse messages from it; windowed controls
// (TWinControl) have a window made on demand. Messages reach a control
// through Perform (and, for windowed controls, their window) and go to
// WindowProc, which is WndProc unless a program puts its own method there;
// what WndProc leaves goes to DefaultHandler.
//
// Coordinates: Left/Top are in the parent's client area (on the screen for
// a control without a parent), mouse event positions in the control's own
// client area.
#pragma once

#include <memory>

#include "vcl/ControlTypes.h"
#include "vcl/TComponent.h"
#include "vcl/TCursor.h"
#include "vcl/TGraphicsObject.h"
#include "vcl/TMessage.h"
#include "vcl/TSizeConstraints.h"
#include "vcl/Types.h"

namespace vcl {

class TWinControl;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;

// Frees a control's action link (the link class comes with the actions).
struct TControlActionLinkDeleter {
  void operator()(TControlActionLink* Link) const;
};

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control into AParent's list of controls (out of the former
  // parent's); null takes it out. A control cannot be its own ancestor
  // (EInvalidOperation).
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int Value) { SetBounds(Value, top_, width_, height_); }
  void SetTop(int Value) { SetBounds(left_, Value, width_, height_); }
  void SetWidth(int Value) { SetBounds(left_, top_, Value, height_); }
  void SetHeight(int Value) { SetBounds(left_, top_, width_, Value); }
  // Width and height are kept within Constraints; OnCanResize may refuse.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }

  // The client area in the control's own coordinates.
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Width(); }
  int ClientHeight() { return ClientRect().Height(); }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  // The top-left of the client area on the screen.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& Point);
  TPoint ScreenToClient(const TPoint& Point);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool Value);
  void Show();
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to the top showing (a window of its own
  // shown for a top-level control).
  virtual bool Showing() const;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool Value);

  TAlign Align() const { return align_; }
  // Also sets the anchors that go with the alignment.
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* Constraints() { return &constraints_; }

  // The font; a change made here clears ParentFont.
  TFont* Font() { return &font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool Value);
  TColor Color() const { return color_; }
  // Clears ParentColor.
  void SetColor(TColor Value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);

  // One text: Caption and Text are the same. A windowed control reads it
  // from its window while it has one.
  UnicodeString Caption() const { return Text(); }
  void SetCaption(const UnicodeString& Value) { SetText(Value); }
  virtual UnicodeString Text() const;
  virtual void SetText(const UnicodeString& Value);

  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& Value) { hint_ = Value; }
  // ParentShowHint (the default) takes the parent's ShowHint.
  bool ShowHint() const;
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool Value);

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value);

  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value) { helpContext_ = Value; }

  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* Value);

  // The action linked to the control (null without): its caption, enabled,
  // hint, visible, checked and help context show on the control and Click
  // executes it.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  // Checkable controls show the action's Checked here.
  virtual void SetActionChecked(bool Value);
  // Takes the state of a TCustomAction Sender (CheckDefaults: only what
  // is still at its default).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);

  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle Value) { controlStyle_ = Value; }
  TControlState ControlState() const { return controlState_; }

  // The control's rectangle painted again later (now with Repaint/Refresh).
  virtual void Invalidate();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // Paints what is invalid now.
  virtual void Update();

  // Passes a message to WindowProc and gives its Result.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The top, or the bottom, of the parent's z order.
  void BringToFront();
  void SendToBack();

  // Holding the mouse: its messages come here while it is down elsewhere.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // What WindowProc calls: WndProc, or what the program put there.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  // The handling of messages WndProc leaves.
  virtual void DefaultHandler(TMessage& Message);

  // Runs the action through the action link when there is one, else
  // OnClick.
  virtual void Click();
  virtual void DblClick();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // OnMouseWheel; true when handled.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual void Resize();
  virtual void Loaded();
  // Called after the text changed (CM_TEXTCHANGED).
  virtual void TextChanged();
  // OnCanResize; false refuses the size.
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // Asks the parent to lay out its controls again (for this one).
  virtual void RequestAlign();
  // Takes new bounds from the window system (no window move).
  void UpdateBoundsRect(const TRect& R);
  void SetControlState(TControlState Value) { controlState_ = Value; }
  // Sets the kept text without telling anybody.
  void SetTextSilently(const UnicodeString& Value) { text_ = Value; }
  // The text as kept by the object (without asking a window).
  const UnicodeString& StoredText() const { return text_; }
  // Font and colour taken from the parent (no change of ParentFont).
  void TakeParentFont();
  void TakeParentColor();
  // The colour of a newly made control of the class.
  void SetDefaultColor(TColor Value);
  // Moves the control in its parent's list (z order) to Index.
  void SetZOrderPosition(int Index);
  virtual void SetZOrder(bool TopMost);
  // Called when the font changes (after CM_FONTCHANGED went out).
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void VisibleChanged();
  virtual void EnabledChanged();

private:
  friend class TWinControl;
  friend class TScrollingWinControl;
  friend class TControlActionLink;
  friend class TCustomForm;

  void FontOnChange();
  void DoMouseDown(TMouseButton Button, TShiftState Shift, LPARAM Pos);
  void DoMouseUp(TMouseButton Button, LPARAM Pos, bool leftUp);
  void UpdateAnchorRules();
  void AnchorTo(int parentWidth, int parentHeight);
  void MouseEntered();

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  TSizeConstraints constraints_;
  TFont font_;
  bool parentFont_ = true;
  bool takingFont_ = false;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  UnicodeString text_;
  UnicodeString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  int helpContext_ = 0;
  TPopupMenu* popupMenu_ = nullptr;
  std::unique_ptr<TControlActionLink, TControlActionLinkDeleter> actionLink_;
  TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState controlState_;

  // Anchor rules: the bounds and the parent's client size they were taken
  // at (valid once the parent had a size).
  bool anchorsValid_ = false;
  TRect anchorBounds_;
  TSize anchorParentSize_;
  bool anchoring_ = false;
};

// The short part of a hint ("short|long"), and the long one (the whole
// hint when it has no '|').
UnicodeString GetShortHint(const UnicodeString& Hint);
UnicodeString GetLongHint(const UnicodeString& Hint);

// The control that holds the mouse now (null when none of the library's).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

}  // namespace vcl
