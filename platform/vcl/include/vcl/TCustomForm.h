// Forms: top-level windows (or MDI children, or embedded in another
// control) that hold controls, with modal showing, closing with its
// queries, MDI frames and children, a main menu, dialog keys and the
// application's main-form and screen bookkeeping.
//
// Closing: Close asks CloseQuery (an MDI frame asks every child first, in
// z order, and stops at the first refusal), then OnClose with the action
// of the form's kind (caHide; for an MDI child caMinimize, or caNone
// without a minimise icon). caFree frees the form after the message being
// handled (Release, which runs OnDestroy first); closing the main form
// ends the application. A modal form does not close: Close sets
// ModalResult mrCancel, and a ModalResult set ends ShowModal after
// CloseQuery and OnClose agree (caNone keeps it open).
//
// Keys: the focused control's CN_KEYDOWN asks the form's IsShortCut (the
// main menu), then, for keys the control does not want (WM_GETDLGCODE),
// the form's CM_DIALOGKEY: Tab and Shift+Tab move the focus in tab order,
// arrows among the siblings, and Enter/Escape go to the controls
// (buttons with Default/Cancel answer them). With KeyPreview the form's
// OnKeyDown/OnKeyPress/OnKeyUp see keys before the focused control's.
#pragma once

#include <functional>
#include <vector>

#include "vcl/TBorderStyle.h"
#include "vcl/TCanvas.h"
#include "vcl/TControlCanvas.h"
#include "vcl/TScrollingWinControl.h"

namespace vcl {

class TForm;
class TMainMenu;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TTileMode { tbHorizontal, tbVertical };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = std::function<void(MSG& Msg, bool& Handled)>;

class TCustomForm : public TScrollingWinControl {
public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // Shows the form and runs a message loop until ModalResult is set (the
  // other forms of the thread disabled meanwhile); answers ModalResult.
  // EInvalidOperation "Cannot make a visible window modal" for a form
  // already shown, or for an MDI child.
  virtual int ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult Value) { modalResult_ = Value; }
  bool Modal() const { return modal_; }

  // Visible and in front (activated).
  void Show();
  void Close();
  // OnCloseQuery (an MDI frame asks its children first); true when the
  // form may close.
  virtual bool CloseQuery();
  // Frees the form once the message being handled is done.
  void Release();

  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle Value);
  // MDI frame: its children, the topmost first.
  int MDIChildCount();
  TForm* MDIChildren(int Index);
  TForm* ActiveMDIChild();
  TTileMode TileMode = tbHorizontal;
  void Cascade();
  void Tile();
  void ArrangeIcons();
  void Next();
  void Previous();
  // The MDI client window of a frame (null for other forms).
  HWND ClientHandle() const { return clientHandle_; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition Value);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool Value) { keyPreview_ = Value; }

  // The control that has (or gets, when the form is activated) the focus.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* Control);
  // Activates the form and gives the focus to Control.
  void FocusControl(TWinControl* Control);
  // The focus moved to Control: OnExit of the controls it left, OnEnter
  // of those it entered, CM_FOCUSCHANGED to every control; false when a
  // handler moved the focus elsewhere meanwhile.
  bool SetFocusedControl(TWinControl* Control);
  // OnCreate, once: when the form is first shown, unless the program (or
  // the code that made the form) called it already after construction.
  void AfterConstruction();
  // True while this form is the active one.
  bool Active() const { return active_; }

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* Value);
  // The main menu's short cuts (and OnShortCut); true when one ran.
  virtual bool IsShortCut(WORD Key, TShiftState Shift);

  // The form's client area, during OnPaint the paint DC.
  TCanvas* Canvas() { return &canvas_; }

  void SetVisible(bool Value) override;
  void WndProc(TMessage& Message) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;
  TShortCutEvent OnShortCut;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  void DestroyWnd() override;
  void CreatedWindow() override;
  bool CanBeTopLevel() const override { return true; }
  void PaintWindow(HDC DC) override;
  void DefaultHandler(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void VisibleChanged() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();

private:
  friend class TForm;
  friend class TWinControl;
  // Forgets Control (and what it holds) as the active or focused control.
  void DefocusControl(TWinControl* Control);
  bool MDIChildCloseQuery();
  void PlaceForm();
  void SetActive(bool Value);
  void CloseModal();
  bool DialogKey(WORD Key);
  void ApplyWindowState();
  TCustomForm* MDIFrame() const;

  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  TFormStyle formStyle_ = fsNormal;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TPosition position_ = poDefaultPosOnly;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  bool placed_ = false;
  bool active_ = false;
  bool created_ = false;
  bool releasing_ = false;
  bool inShow_ = false;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  TMainMenu* menu_ = nullptr;
  HWND clientHandle_ = nullptr;
  WNDPROC clientDefProc_ = nullptr;
  TControlCanvas canvas_;
};

// The form a control is on: the topmost one (TopForm) or the nearest; null
// when none.
TCustomForm* GetParentForm(TControl* Control, bool TopForm = true);

}  // namespace vcl
