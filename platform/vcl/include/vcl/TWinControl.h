// A control with a window of its own, made when first needed (the parents'
// windows first) and holding child controls.
//
// The window: CreateParams fills the class, styles and place;
// CreateWindowHandle makes it. Every window the library makes runs the
// library's window procedure, which hands the message to the object's
// WindowProc; DefaultHandler gives what is left to the class's own
// procedure. A control over a system class ("BUTTON", "EDIT", WC_LISTVIEW
// …) calls CreateSubClass(Params, u"BUTTON") in its CreateParams: its
// window class is then a copy of that class under the control's class
// name, whose original procedure is the default handling.
//
// Notifications from child windows (WM_COMMAND from a control, WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM, WM_CTLCOLOR*,
// WM_HSCROLL/WM_VSCROLL from a scroll bar) go to the child's object as the
// CN_ message with the same parameters; for a child the library did not
// make they get the default handling. Unhandled CN_CTLCOLOR* answers with
// the control's font colour and brush.
//
// Layout: the controls with Align are placed in this order: alTop,
// alBottom, alLeft, alRight, alClient (each group in the order of its
// place, the control being moved first among equals), then alCustom
// (CustomAlignPosition); the others follow their Anchors when the client
// area changes size: anchored to both sides they stretch, to the far side
// only they move, to neither their centre keeps its proportion.
#pragma once

#include <vector>

#include "vcl/TControl.h"

namespace vcl {

struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSW WindowClass{};
  std::u16string WinClassName;
};

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window, made on demand (its parents' first). Throws
  // EOutOfResources when it cannot be made.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Makes the window unless there is one.
  void HandleNeeded() { Handle(); }
  // The window is made again (after a change of style).
  void RecreateWnd();

  // A control inside a foreign window (used when it has no Parent).
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND Value);

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // EListError outside 0..ControlCount()-1. In z order, the bottom first.
  TControl* Controls(int Index) const;
  // The child control at a client point (graphic controls only unless
  // AllowWinControls), the topmost one; AllowDisabled includes disabled
  // ones.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
  bool ContainsControl(TControl* Control) const;

  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool Value);
  // The windowed children in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& List);
  // The next control of the tab order after CurControl (before it when not
  // GoForward), among those that can take the focus (and have TabStop when
  // CheckTabStop); null when none.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  // Throws EInvalidOperation "Cannot focus a disabled or invisible window"
  // when it cannot take the focus.
  virtual void SetFocus();
  virtual bool Focused() const;
  // Showing and enabled up to the top.
  virtual bool CanFocus();

  TBrush* Brush() { return &brush_; }
  bool DoubleBuffered = false;

  // Lays out the aligned and anchored controls in Rect (the client area
  // made smaller by AdjustClientRect).
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void Realign();
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  // The rectangle the aligned controls fill.
  virtual void AdjustClientRect(TRect& Rect);

  void SetParent(TWinControl* AParent) override;
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  bool Showing() const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  UnicodeString Text() const override;
  void SetText(const UnicodeString& Value) override;
  void Invalidate() override;
  void Repaint() override;
  void Update() override;

  // Sends the message to every child control; stops at the first that sets
  // Result non-zero.
  void Broadcast(TMessage& Message);

  // The object of a window the library made (null for any other window).
  static TWinControl* FindControl(HWND Handle);

  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

protected:
  virtual void CreateParams(TCreateParams& Params);
  // Sets Params' class to a copy of the system class ClassName, whose
  // procedure becomes the default handling.
  void CreateSubClass(TCreateParams& Params, const std::u16string& ClassName);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  // Makes the window (CreateWnd) and those of the visible children.
  virtual void CreateHandle();
  // The window exists now: fonts, children, layout.
  virtual void CreatedWindow();

  // Painting the client area: WM_PAINT gives the DC to PaintWindow, then
  // the graphic children are drawn over it (PaintControls).
  virtual void PaintWindow(HDC DC);
  void PaintHandler(TMessage& Message);
  void PaintControls(HDC DC, TControl* First);
  // True when a control of no window of its own lies on this one.
  bool HasGraphicControls() const;

  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(WCHAR& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Key message handling; true when an event took the key.
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);

  // Places an alCustom control (its rectangle may be changed).
  virtual void CustomAlignPosition(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight,
                                   TRect& AlignRect);
  // Lays out when a child moved (unless alignment is disabled).
  void AlignControl(TControl* AControl);

  void FontChanged() override;
  void ColorChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void SetZOrder(bool TopMost) override;

  // True when the control can have a window without a parent control
  // (forms).
  virtual bool CanBeTopLevel() const { return false; }
  // Destroys the window (the object stays; the window is made again when
  // needed).
  void DestroyHandle();
  // The window forgets the object (its messages go to the class's default
  // from now on) and is returned for the caller to destroy.
  HWND DetachHandle();
  // True for a mouse message meant for a graphic child (which then got it).
  bool IsControlMouseMsg(TMessage& Message);
  // The next window made on this thread belongs to Control (for windows
  // another window makes on the library's behalf, as MDI children).
  static void SetCreatingControl(TWinControl* Control);
  // The window's default procedure (the system class's, or DefWindowProc).
  WNDPROC DefWndProc() const { return defWndProc_; }

private:
  friend class TControl;
  friend class TCustomForm;
  friend class TScrollingWinControl;
  friend struct WinControlAccess;

  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  void UpdateShowing();
  void HandleBounds();
  bool CanHaveHandle() const;
  bool ReflectNotification(TMessage& Message, HWND Child);

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  WNDPROC defWndProc_ = nullptr;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = false;
  TBrush brush_;
  int alignLevel_ = 0;
  bool realigning_ = false;
  bool destroyingHandle_ = false;
  UINT ctlId_ = 0;
};

}  // namespace vcl
