/*
 * Turns a form's properties and events into a top-level window, an MDI frame or an MDI child.
 * Showing it drives most of the work: VisibleChanged sees to OnCreate, creates and places the
 * window, fires OnShow and shows it, and ShowModal runs a message loop around that path. WndProc
 * follows activation, size, menu and close messages, keeping active_ and windowState_ in step,
 * while activeControl_ remembers where the focus returns. MDI children live in the frame's
 * clientHandle_ and are created, activated and destroyed by messages to it.
 */
#include "vcl/TCustomForm.h"

#include <algorithm>

#include "vcl/Format.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TMainMenu.h"
#include "vcl/TMenu.h"
#include "vcl/TScreen.h"
#include "win/thread.h"

namespace vcl {

namespace {

// The client numbers its child windows upwards from this id, so the frame's menu commands must
// keep clear of that range.
constexpr UINT kFirstMDIChildId = 0xFF00;
constexpr UINT kMDIClientId = 0xCAC;

TForm* AsForm(TCustomForm* form) { return dynamic_cast<TForm*>(form); }

// The MDI frame the children of this program go into.
TCustomForm* FindMDIFrame()
{
  // The main form has first claim; failing that, the first MDI form in the screen's order is
  // taken. Callers must expect null.
  if (Application && Application->MainForm() && Application->MainForm()->FormStyle() == fsMDIForm)
    return Application->MainForm();
  if (Screen)
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->FormStyle() == fsMDIForm)
        return Screen->Forms(i);
  return nullptr;
}

}  // namespace

// Walks up from the control itself, so a form can be its own answer. With TopForm the walk goes on
// past the nearest form and ends with the outermost one; without it the nearest is returned. Null
// comes back when no form is found.
TCustomForm* GetParentForm(TControl* Control, bool TopForm)
{
  TCustomForm* found = nullptr;
  for (TControl* c = Control; c; c = c->Parent()) {
    if (auto* f = dynamic_cast<TCustomForm*>(c)) {
      found = f;
      if (!TopForm)
        break;
    }
  }
  return found;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
  // A form starts hidden, so creating and showing the window wait for VisibleChanged.
  visible_ = false;
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  SetDefaultColor(clBtnFace);
  SetAutoScroll(false);
  width_ = 320;
  height_ = 240;
  canvas_.SetControl(this);
}

TCustomForm::~TCustomForm()
{
  Destroying();
  canvas_.FreeHandle();
  if (menu_) {
    // Windows destroys a menu still attached to a window along with it, which would leave the
    // TMainMenu with a dead handle. So the menu is detached first.
    if (HandleAllocated())
      ::SetMenu(Handle(), nullptr);
    menu_->SetWindowHandle(nullptr);
    menu_ = nullptr;
  }
  // Screen must not go on pointing at a form that is being deleted.
  if (Screen && Screen->ActiveForm() == AsForm(this))
    Screen->SetActiveForm(nullptr);
  // A child leaves through its client, which activates the next one.
  if (formStyle_ == fsMDIChild && handle_) {
    TCustomForm* frame = MDIFrame();
    HWND client = frame && frame != this ? frame->clientHandle_ : nullptr;
    if (client && GetParent(handle_) == client) {
      // Its own children go first, while this object can still hear them.
      while (ControlCount() > 0)
        delete Controls(ControlCount() - 1);
      // The handle is taken out of the object before the client destroys the window, so the object
      // no longer holds it by then.
      HWND h = DetachHandle();
      SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
    }
  }
}

void TCustomForm::AfterConstruction()
{
  if (created_)
    return;
  // Set before the call, so OnCreate fires once even if its handler shows the form and
  // VisibleChanged comes back here.
  created_ = true;
  DoCreate();
}

void TCustomForm::DoCreate()
{
  if (OnCreate)
    OnCreate(this);
}

void TCustomForm::DoDestroy()
{
  if (OnDestroy)
    OnDestroy(this);
}

void TCustomForm::DoShow()
{
  if (OnShow)
    OnShow(this);
}

void TCustomForm::DoHide()
{
  if (OnHide)
    OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action)
{
  if (OnClose)
    OnClose(this, Action);
}

void TCustomForm::Activate()
{
  if (OnActivate)
    OnActivate(this);
}

void TCustomForm::Deactivate()
{
  if (OnDeactivate)
    OnDeactivate(this);
}

void TCustomForm::Paint()
{
  if (OnPaint)
    OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC)
{
  canvas_.PaintOn(DC, Font(), Brush(), [this] { Paint(); });
}

TCustomForm* TCustomForm::MDIFrame() const { return formStyle_ == fsMDIChild ? FindMDIFrame() : nullptr; }

void TCustomForm::SetFormStyle(TFormStyle Value)
{
  if (formStyle_ == Value)
    return;
  formStyle_ = Value;
  // SetVisible refuses to hide an MDI child, so the form counts as visible from here on. Only the
  // field changes; no window is shown yet.
  if (Value == fsMDIChild)
    visible_ = true;
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
  if (borderStyle_ == Value)
    return;
  borderStyle_ = Value;
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value)
{
  if (borderIcons_ == Value)
    return;
  borderIcons_ = Value;
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomForm::SetPosition(TPosition Value)
{
  position_ = Value;
  // Lets the next showing place the form again. A form already on the screen does not move now.
  placed_ = false;
}

TWindowState TCustomForm::WindowState() const
{
  // The live window decides if it is minimised, maximised or visible. A hidden one in neither
  // state falls through to the stored state, which is the one to be applied on showing.
  if (handle_) {
    if (IsIconic(handle_))
      return wsMinimized;
    if (IsZoomed(handle_))
      return wsMaximized;
    if (IsWindowVisible(handle_))
      return wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState Value)
{
  windowState_ = Value;
  // Before the form is shown the state is just stored; VisibleChanged applies it later.
  if (handle_ && visible_)
    ApplyWindowState();
}

void TCustomForm::ApplyWindowState()
{
  // Indexed by windowState_, so the order must be normal, minimised, maximised.
  static constexpr int kShow[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
  // For an MDI child, maximising and restoring from maximised go through the client window. Other
  // changes, minimising among them, use ShowWindow below.
  if (formStyle_ == fsMDIChild && clientHandle_ == nullptr) {
    if (TCustomForm* frame = MDIFrame(); frame && frame->clientHandle_) {
      if (windowState_ == wsMaximized) {
        SendMessageW(frame->clientHandle_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(handle_), 0);
        return;
      }
      if (windowState_ == wsNormal && IsZoomed(handle_)) {
        SendMessageW(frame->clientHandle_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(handle_), 0);
        return;
      }
    }
  }
  ShowWindow(handle_, kShow[windowState_]);
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
  TScrollingWinControl::CreateParams(Params);
  // The window is created hidden, so that placing it and OnShow come before anything appears.
  Params.Style &= ~static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP);
  // A form placed inside another window stays the plain child the base class described; what
  // follows is for top-level forms and MDI children.
  if (parent_ || parentWindow_)
    return;
  Params.Style &= ~static_cast<DWORD>(WS_CHILD);
  Params.Style |= WS_CLIPCHILDREN;
  Params.WndParent = nullptr;
  if (formStyle_ == fsMDIChild) {
    if (TCustomForm* frame = FindMDIFrame(); frame && frame != this) {
      // Creating the frame's window also creates its client, which is the parent needed on the
      // next line.
      frame->HandleNeeded();
      Params.WndParent = frame->clientHandle_;
    }
    Params.Style |=
        WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    Params.ExStyle |= WS_EX_MDICHILD;
    // CW_USEDEFAULT lets Windows choose. poDefaultPosOnly leaves the size as set,
    // poDefaultSizeOnly leaves the position, and poDefault gives up both.
    if (position_ == poDefault || position_ == poDefaultPosOnly)
      Params.X = Params.Y = CW_USEDEFAULT;
    if (position_ == poDefault || position_ == poDefaultSizeOnly)
      Params.Width = Params.Height = CW_USEDEFAULT;
    return;
  }
  struct Border {
    DWORD style;
    DWORD exStyle;
    bool boxes;  // minimise and maximise boxes allowed
  };
  // Indexed by borderStyle_, so the rows must stay in the order of TFormBorderStyle.
  static constexpr Border kBorders[] = {
      {WS_POPUP, 0, false},                                               // bsNone
      {WS_CAPTION | WS_BORDER, 0, true},                                  // bsSingle
      {WS_CAPTION | WS_THICKFRAME, 0, true},                              // bsSizeable
      {WS_POPUP | WS_CAPTION | WS_DLGFRAME, WS_EX_DLGMODALFRAME, false},  // bsDialog
      {WS_CAPTION, WS_EX_TOOLWINDOW, false},                              // bsToolWindow
      {WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, false},              // bsSizeToolWin
  };
  const Border& b = kBorders[borderStyle_];
  Params.Style |= b.style;
  Params.ExStyle |= b.exStyle;
  if (borderStyle_ != bsNone) {
    if (borderIcons_.Contains(biSystemMenu))
      Params.Style |= WS_SYSMENU;
    if (b.boxes && borderIcons_.Contains(biMinimize))
      Params.Style |= WS_MINIMIZEBOX;
    if (b.boxes && borderIcons_.Contains(biMaximize))
      Params.Style |= WS_MAXIMIZEBOX;
    // Windows shows no help button next to a minimise box. A bsDialog form still gets one with
    // biMinimize set, because its row allows no boxes.
    if (borderIcons_.Contains(biHelp) && !(b.boxes && borderIcons_.Contains(biMinimize)))
      Params.ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop)
    Params.ExStyle |= WS_EX_TOPMOST;
  // Other forms stay above the main form and go with it.
  if (Application && Application->MainForm() && Application->MainForm() != this) {
    // WS_CHILD was removed above, so WndParent names an owner here and not a parent.
    TCustomForm* main = Application->MainForm();
    if (main->HandleAllocated())
      Params.WndParent = main->Handle();
  }
  if (position_ == poDefault || position_ == poDefaultPosOnly)
    Params.X = Params.Y = CW_USEDEFAULT;
  if (position_ == poDefault || position_ == poDefaultSizeOnly)
    Params.Width = Params.Height = CW_USEDEFAULT;
}

void TCustomForm::CreateWnd()
{
  // Tested before the base class begins, so a missing frame ends in a clear exception.
  // HandleNeeded then makes sure the frame's client exists by the time CreateWindowHandle sends to
  // it.
  if (formStyle_ == fsMDIChild && !parent_ && !parentWindow_) {
    TCustomForm* frame = FindMDIFrame();
    if (!frame || frame == this)
      throw EInvalidOperation(u"Cannot create form. No MDI forms are currently active");
    frame->HandleNeeded();
  }
  TScrollingWinControl::CreateWnd();
  if (formStyle_ == fsMDIForm && !parent_ && !parentWindow_) {
    CLIENTCREATESTRUCT ccs{nullptr, kFirstMDIChildId};
    RECT r{};
    GetClientRect(handle_, &r);
    // The client starts out covering the whole inside of the frame; AlignControls later cuts it
    // down to what the aligned controls leave.
    clientHandle_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
        r.right, r.bottom, handle_, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kMDIClientId)), nullptr, &ccs);
    if (!clientHandle_)
      throw EOutOfResources(u"Error creating window");
  }
  // An MDI child gets no menu bar of its own; IsShortCut of the frame still reaches the short cuts
  // in its menu.
  if (menu_ && !parent_ && formStyle_ != fsMDIChild) {
    ::SetMenu(handle_, menu_->Handle());
    menu_->SetWindowHandle(handle_);
  }
}

void TCustomForm::CreateWindowHandle(const TCreateParams& Params)
{
  if (formStyle_ != fsMDIChild || parent_ || parentWindow_) {
    TScrollingWinControl::CreateWindowHandle(Params);
    return;
  }
  TCustomForm* frame = FindMDIFrame();
  // Leaves handle_ null when there is no client to create the child in.
  if (!frame || !frame->clientHandle_)
    return;
  MDICREATESTRUCTW mcs{};
  mcs.szClass = Params.WinClassName.c_str();
  mcs.szTitle = Params.Caption.c_str();
  mcs.x = Params.X;
  mcs.y = Params.Y;
  mcs.cx = Params.Width;
  mcs.cy = Params.Height;
  mcs.style = Params.Style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
  // The new window gets its first messages before WM_MDICREATE returns its handle, so this form is
  // named as the one being created for just that time.
  SetCreatingControl(this);
  HWND h = reinterpret_cast<HWND>(SendMessageW(frame->clientHandle_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  SetCreatingControl(nullptr);
  handle_ = h;
}

void TCustomForm::CreatedWindow() { TScrollingWinControl::CreatedWindow(); }

void TCustomForm::DestroyWnd()
{
  if (menu_ && handle_) {
    ::SetMenu(handle_, nullptr);
    menu_->SetWindowHandle(nullptr);
  }
  if (formStyle_ == fsMDIChild && handle_) {
    if (TCustomForm* frame = MDIFrame(); frame && frame->clientHandle_) {
      // Read while the window still exists, so that the text is there for the next one.
      text_ = Text();
      // An MDI child has to be destroyed by its client, so the base class is not asked to do it.
      SendMessageW(frame->clientHandle_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(handle_), 0);
      handle_ = nullptr;
      return;
    }
  }
  // The client window dies with the frame. Dropping its handle first keeps DefaultHandler from
  // using it for messages that arrive during the destruction.
  clientHandle_ = nullptr;
  TScrollingWinControl::DestroyWnd();
}

void TCustomForm::SetMenu(TMainMenu* Value)
{
  if (menu_ == Value)
    return;
  if (menu_) {
    if (handle_ && formStyle_ != fsMDIChild)
      ::SetMenu(handle_, nullptr);
    menu_->SetWindowHandle(nullptr);
    RemoveFreeNotification(menu_);
  }
  menu_ = Value;
  if (menu_) {
    // Asks to be told when the menu is deleted, so that Notification can clear menu_.
    FreeNotification(menu_);
    if (handle_ && !parent_ && formStyle_ != fsMDIChild) {
      ::SetMenu(handle_, menu_->Handle());
      menu_->SetWindowHandle(handle_);
    }
  }
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove)
    return;
  if (menu_ && AComponent == menu_) {
    if (handle_)
      ::SetMenu(handle_, nullptr);
    menu_ = nullptr;
  }
}

bool TCustomForm::IsShortCut(WORD Key, TShiftState Shift)
{
  // OnShortCut has the first say and can take a key before any menu sees it. The message it gets
  // is built here and carries just the window, the message number and the key.
  if (OnShortCut) {
    MSG msg{handle_, WM_KEYDOWN, Key, 0, 0, {0, 0}};
    bool handled = false;
    OnShortCut(msg, handled);
    if (handled)
      return true;
  }
  if (menu_ && menu_->IsShortCut(Key, Shift))
    return true;
  // The active MDI child's menu short cuts work from the frame as well.
  if (formStyle_ == fsMDIForm)
    if (TForm* child = ActiveMDIChild();
        child && child != this && child->Menu() && child->Menu()->IsShortCut(Key, Shift))
      return true;
  return false;
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
  if (activeControl_ == Control)
    return;
  if (Control && !ContainsControl(Control))
    throw EInvalidOperation(u"Invalid ActiveControl");
  // In an active form the focus moves now, and activeControl_ is left to that path. In an inactive
  // form the control is only remembered, and WM_ACTIVATE gives it the focus later.
  if (Control && active_ && Control->CanFocus()) {
    Control->SetFocus();
    return;
  }
  activeControl_ = Control;
}

void TCustomForm::FocusControl(TWinControl* Control)
{
  if (!Control->CanFocus())
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  // Stored before the form is activated, because the activation messages give the focus to
  // activeControl_.
  activeControl_ = Control;
  TCustomForm* top = GetParentForm(this);
  if (top && !top->active_) {
    if (top->formStyle_ == fsMDIChild) {
      if (TCustomForm* frame = top->MDIFrame(); frame && frame->clientHandle_)
        SendMessageW(frame->clientHandle_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(top->Handle()), 0);
    } else {
      SetActiveWindow(top->Handle());
    }
  }
  // The activation above may already have focused the control.
  if (GetFocus() != Control->Handle())
    ::SetFocus(Control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
  activeControl_ = Control;
  if (focusedControl_ == Control)
    return true;
  TWinControl* old = focusedControl_;
  // Stored before the events run, so the loops can tell by comparing whether a handler has moved
  // the focus.
  focusedControl_ = Control;
  // The nearest control both are in.
  TWinControl* common = nullptr;
  // Climbs from the new control until a parent also holds the old one. With no old control there
  // is no common one, and the entering goes up to the form.
  for (TWinControl* p = Control; p && !common; p = p->Parent())
    if (old && p->ContainsControl(old))
      common = p;
  // Exits go from the inside out and entries from the outside in. From an edit in panel A to one
  // in panel B on the same form, the order is old edit, A, B, new edit.
  for (TWinControl* x = old; x && x != common && x != this; x = x->Parent()) {
    x->DoExit();
    // A handler moved the focus elsewhere, and that call fires its own events; the rest of this
    // move is dropped.
    if (focusedControl_ != Control)
      return false;
  }
  std::vector<TWinControl*> entered;
  for (TWinControl* x = Control; x && x != common && x != this; x = x->Parent())
    entered.push_back(x);
  for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
    (*it)->DoEnter();
    if (focusedControl_ != Control)
      return false;
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(Control)));
  return focusedControl_ == Control;
}

void TCustomForm::DefocusControl(TWinControl* Control)
{
  // Covers a container too: if the remembered control sits inside Control, the form forgets it. No
  // exit event is fired.
  if (activeControl_ && Control->ContainsControl(activeControl_))
    activeControl_ = nullptr;
  if (focusedControl_ && Control->ContainsControl(focusedControl_))
    focusedControl_ = nullptr;
}

void TCustomForm::SetActive(bool Value)
{
  if (active_ == Value)
    return;
  // Set before the events, so their handlers read the new state. An MDI child does not report
  // itself to Screen here.
  active_ = Value;
  if (Value) {
    if (Screen && formStyle_ != fsMDIChild)
      if (TForm* f = AsForm(this))
        Screen->SetActiveForm(f);
    Activate();
  } else {
    Deactivate();
  }
}

void TCustomForm::Show()
{
  SetVisible(true);
  if (handle_) {
    if (formStyle_ == fsMDIChild) {
      if (TCustomForm* frame = MDIFrame(); frame && frame->clientHandle_)
        SendMessageW(frame->clientHandle_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(handle_), 0);
    } else {
      BringWindowToTop(handle_);
      SetForegroundWindow(handle_);
    }
  }
}

void TCustomForm::SetVisible(bool Value)
{
  if (formStyle_ == fsMDIChild && !Value && visible_ && !ComponentState().Contains(csDestroying))
    throw EInvalidOperation(u"Cannot hide an MDI Child Form");
  // A visible_ that is already true is not enough to stop: an MDI child is marked visible by
  // SetFormStyle before its window is shown. Such a form still needs VisibleChanged.
  if (visible_ == Value && (!Value || (handle_ && IsWindowVisible(handle_))))
    return;
  if (visible_ == Value) {
    VisibleChanged();
    return;
  }
  TScrollingWinControl::SetVisible(Value);
}

void TCustomForm::PlaceForm()
{
  // Set even when the method returns early, so a later showing does not undo bounds changed in
  // between. SetPosition clears it.
  placed_ = true;
  if (parent_ || parentWindow_ || !handle_)
    return;
  TCustomForm* centreOn = nullptr;
  switch (position_) {
  case poMainFormCenter:
    if (Application && Application->MainForm() != this)
      centreOn = Application->MainForm();
    break;
  case poOwnerFormCenter:
    centreOn = dynamic_cast<TCustomForm*>(Owner());
    // An owner that is no form, or no owner at all, falls back to the main form.
    if (!centreOn && Application && Application->MainForm() != this)
      centreOn = Application->MainForm();
    break;
  default:
    break;
  }
  if (centreOn == this)
    centreOn = nullptr;
  RECT area{};
  // The centring positions that found no form to centre on use the screen as well, or the client
  // area for an MDI child.
  if (position_ == poScreenCenter || position_ == poDesktopCenter ||
      ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !centreOn)) {
    if (formStyle_ == fsMDIChild) {
      if (TCustomForm* frame = MDIFrame(); frame && frame->clientHandle_)
        GetClientRect(frame->clientHandle_, &area);
    } else {
      area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
  } else if (centreOn && centreOn->HandleAllocated()) {
    GetWindowRect(centreOn->Handle(), &area);
  } else {
    return;
  }
  // A form of 320 by 240 on a screen of 1920 by 1080 lands at 800, 420.
  int x = area.left + (area.right - area.left - width_) / 2;
  int y = area.top + (area.bottom - area.top - height_) / 2;
  if (formStyle_ != fsMDIChild) {
    // A form 800 wide centred on an area of 640 at 0 would start at -80; this moves it to 0 and
    // keeps its caption in reach. An MDI child may keep negative values.
    x = std::max(0, x);
    y = std::max(0, y);
  }
  SetBounds(x, y, width_, height_);
}

void TCustomForm::VisibleChanged()
{
  if (visible_) {
    AfterConstruction();
    if (!handle_)
      CreateHandle();
    if (!handle_)
      return;
    if (!placed_)
      PlaceForm();
    // OnShow runs before the window appears, so changes made there show from the start. The
    // handler may also hide the form again, hence the test that follows.
    DoShow();
    if (!visible_)
      return;
    if (parent_ || parentWindow_) {
      // Shows the form without activating it, so the window around it stays active.
      ShowWindow(handle_, SW_SHOWNA);
      return;
    }
    if (formStyle_ == fsMDIChild) {
      ShowWindow(handle_, windowState_ == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOW);
      if (TCustomForm* frame = MDIFrame(); frame && frame->clientHandle_) {
        SendMessageW(frame->clientHandle_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(handle_), 0);
        if (windowState_ == wsMaximized)
          SendMessageW(frame->clientHandle_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(handle_), 0);
      }
      return;
    }
    static constexpr int kShow[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(handle_, kShow[windowState_]);
  } else {
    DoHide();
    if (handle_) {
      // When the active window hides, Windows picks the next one and may choose another program's.
      // Activating the main form first keeps the activation here.
      if (active_ && !parent_ && Application && Application->MainForm() && Application->MainForm() != this &&
          Application->MainForm()->HandleAllocated() && IsWindowVisible(Application->MainForm()->Handle()))
        SetActiveWindow(Application->MainForm()->Handle());
      ShowWindow(handle_, SW_HIDE);
    }
  }
}

int TCustomForm::ShowModal()
{
  if (visible_ || !enabled_ || modal_ || formStyle_ == fsMDIChild)
    throw EInvalidOperation(u"Cannot make a visible window modal");
  // Lets a control that holds the mouse end its drag or tracking before its window is disabled.
  if (GetCapture())
    SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  HWND previous = GetActiveWindow();
  // The window must exist before the list is made, so that handle_ can be left out of it.
  HandleNeeded();
  // Every other enabled window of the thread is disabled meanwhile.
  std::vector<HWND> disabled;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) {
        auto* list = reinterpret_cast<std::vector<HWND>*>(p);
        list->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  // Windows that were disabled or hidden before the call are left out, so restore does not enable
  // them by mistake.
  std::erase_if(disabled, [this](HWND h) { return h == handle_ || !IsWindowVisible(h) || !IsWindowEnabled(h); });
  for (HWND h : disabled)
    EnableWindow(h, FALSE);
  modal_ = true;
  modalResult_ = mrNone;
  auto restore = [&] {
    for (HWND h : disabled)
      if (IsWindow(h))
        EnableWindow(h, TRUE);
    modal_ = false;
  };
  try {
    Show();
    while (modalResult_ == mrNone) {
      Application->HandleMessage();
      // CloseModal may put modalResult_ back to mrNone, which refuses the close and keeps the loop
      // running. A form that has lost its window can get no more answers and ends with mrCancel.
      if (Application->Terminated())
        modalResult_ = mrCancel;
      else if (modalResult_ != mrNone)
        CloseModal();
      if (!handle_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    }
  } catch (...) {
    restore();
    if (handle_)
      SetVisible(false);
    throw;
  }
  // The other windows are enabled before this one hides; otherwise Windows would find none of them
  // fit to activate and could turn to another program.
  restore();
  if (handle_)
    SetVisible(false);
  if (previous && IsWindow(previous) && IsWindowVisible(previous))
    SetActiveWindow(previous);
  return modalResult_;
}

void TCustomForm::CloseModal()
{
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  // Clearing the result is what keeps the loop in ShowModal going, whether CloseQuery or OnClose
  // refused.
  if (action == caNone)
    modalResult_ = mrNone;
  // Release only posts a message, so ShowModal can still hide the form and return its result.
  if (action == caFree)
    Release();
}

void TCustomForm::Close()
{
  // A modal form only gets a result here; the loop in ShowModal then calls CloseModal, which asks
  // CloseQuery and OnClose.
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery())
    return;
  TCloseAction action = caHide;
  // An MDI child cannot be hidden, so by default it is minimised, or left as it is when it has no
  // minimise icon.
  if (formStyle_ == fsMDIChild)
    action = borderIcons_.Contains(biMinimize) ? caMinimize : caNone;
  DoClose(action);
  if (action == caNone)
    return;
  // Closing the main form ends the program, whichever action other than caNone was chosen.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
  case caHide:
    SetVisible(false);
    break;
  case caMinimize:
    SetWindowState(wsMinimized);
    break;
  case caFree:
    Release();
    break;
  default:
    break;
  }
}

bool TCustomForm::CloseQuery()
{
  // An MDI frame asks its children first, and one refusal stops the close before the frame's own
  // OnCloseQuery runs.
  if (formStyle_ == fsMDIForm)
    for (int i = 0; i < MDIChildCount(); ++i)
      if (!MDIChildren(i)->CloseQuery())
        return false;
  bool canClose = true;
  if (OnCloseQuery)
    OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Release()
{
  if (releasing_)
    return;
  // Deleting through a posted message lets the handlers now running finish with a live form. The
  // flag stops a second message, which would come after the form is gone.
  releasing_ = true;
  PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

int TCustomForm::MDIChildCount()
{
  int n = 0;
  if (!clientHandle_)
    return 0;
  // Child windows of the client that belong to no form are not counted.
  for (HWND h = GetWindow(clientHandle_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (dynamic_cast<TCustomForm*>(FindControl(h)))
      ++n;
  return n;
}

TForm* TCustomForm::MDIChildren(int Index)
{
  int n = 0;
  // The walk follows the stacking order from the top, so index 0 is the topmost child and the
  // numbering shifts as children are activated.
  if (clientHandle_)
    for (HWND h = GetWindow(clientHandle_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (auto* f = dynamic_cast<TForm*>(FindControl(h))) {
        if (n == Index)
          return f;
        ++n;
      }
  throw EListError(Format(u"List index out of bounds (%d)", Index));
}

TForm* TCustomForm::ActiveMDIChild()
{
  if (formStyle_ != fsMDIForm || !clientHandle_)
    return nullptr;
  HWND h = reinterpret_cast<HWND>(SendMessageW(clientHandle_, WM_MDIGETACTIVE, 0, 0));
  return dynamic_cast<TForm*>(FindControl(h));
}

void TCustomForm::Cascade()
{
  if (clientHandle_)
    SendMessageW(clientHandle_, WM_MDICASCADE, 0, 0);
}

void TCustomForm::Tile()
{
  if (clientHandle_)
    SendMessageW(clientHandle_, WM_MDITILE, TileMode == tbHorizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}

void TCustomForm::ArrangeIcons()
{
  if (clientHandle_)
    SendMessageW(clientHandle_, WM_MDIICONARRANGE, 0, 0);
}

void TCustomForm::Next()
{
  if (clientHandle_)
    SendMessageW(clientHandle_, WM_MDINEXT, 0, 0);
}

void TCustomForm::Previous()
{
  // The last argument, when not zero, reverses the direction of WM_MDINEXT.
  if (clientHandle_)
    SendMessageW(clientHandle_, WM_MDINEXT, 0, 1);
}

bool TCustomForm::DialogKey(WORD Key)
{
  // Keys pressed with Alt are left for others to handle.
  if (GetKeyState(VK_MENU) < 0)
    return false;
  switch (Key) {
  case VK_TAB:
    // Ctrl+Tab is not a move between controls, so it is passed on.
    if (GetKeyState(VK_CONTROL) < 0)
      return false;
    // GetKeyState is negative while a key is down, so without Shift this goes forward.
    SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
    return true;
  case VK_LEFT:
  case VK_RIGHT:
  case VK_UP:
  case VK_DOWN:
    if (activeControl_ && activeControl_->Parent()) {
      // Right and down go forward, left and up go back, among the controls of the active control's
      // own parent.
      activeControl_->Parent()->SelectNext(activeControl_, Key == VK_RIGHT || Key == VK_DOWN, false);
      return true;
    }
    return false;
  default:
    return false;
  }
}

void TCustomForm::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CM_DIALOGKEY:
    if (DialogKey(static_cast<WORD>(Message.WParam))) {
      Message.Result = 1;
      return;
    }
    break;
  case CM_RELEASE: {
    DoDestroy();
    // The object is gone after this, so the method must return without touching a field or the
    // base class.
    delete this;
    return;
  }
  case WM_CLOSE:
    Close();
    // Default handling of WM_CLOSE would destroy the window, so the message ends here and Close
    // alone decides.
    Message.Result = 0;
    return;
  case WM_QUERYENDSESSION:
    Message.Result = CloseQuery() ? 1 : 0;
    return;
  case WM_COMMAND:
    // A zero LParam means the command comes from a menu or an accelerator; a control would send
    // its window handle.
    if (Message.LParam == 0 && menu_ && menu_->DispatchCommand(LOWORD(Message.WParam))) {
      Message.Result = 0;
      return;
    }
    break;
  case WM_MENUSELECT:
    if (menu_)
      menu_->DispatchMenuSelect(Message.WParam, Message.LParam);
    break;
  case WM_INITMENUPOPUP:
    if (menu_ && menu_->DispatchPopup(reinterpret_cast<HMENU>(Message.WParam)))
      return;
    break;
  case WM_MEASUREITEM: {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    if (mis && mis->CtlType == ODT_MENU) {
      Message.Result = TMenu::MeasureItem(*mis) ? 1 : 0;
      if (Message.Result)
        return;
    }
    break;
  }
  case WM_DRAWITEM: {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (dis && dis->CtlType == ODT_MENU) {
      Message.Result = TMenu::DrawItem(*dis) ? 1 : 0;
      if (Message.Result)
        return;
    }
    break;
  }
  case WM_ACTIVATE:
    if (formStyle_ != fsMDIChild) {
      // Default handling gives the focus to the window itself, so it must run before the form
      // passes the focus to one of its controls.
      DefaultHandler(Message);
      bool on = LOWORD(Message.WParam) != WA_INACTIVE;
      SetActive(on);
      if (on) {
        // The focus goes back to the control that had it.
        if (activeControl_ && activeControl_->CanFocus())
          ::SetFocus(activeControl_->Handle());
        else if (TWinControl* first = FindNextControl(nullptr, true, true, false))
          first->SetFocus();
      }
      return;
    }
    break;
  case WM_MDIACTIVATE:
    if (formStyle_ == fsMDIChild) {
      DefaultHandler(Message);
      HWND gaining = reinterpret_cast<HWND>(Message.LParam);
      HWND losing = reinterpret_cast<HWND>(Message.WParam);
      // Both the child losing the activation and the one gaining it get this message, so each
      // compares the handles with its own.
      if (gaining == handle_) {
        SetActive(true);
        if (activeControl_ && activeControl_->CanFocus())
          ::SetFocus(activeControl_->Handle());
        else if (TWinControl* first = FindNextControl(nullptr, true, true, false))
          first->SetFocus();
      } else if (losing == handle_) {
        SetActive(false);
      }
      return;
    }
    break;
  case WM_SETFOCUS:
    // When the form's window itself gets the focus, it passes it on to the remembered control.
    if (activeControl_ && activeControl_ != this && activeControl_->CanFocus() && activeControl_->HandleAllocated()) {
      ::SetFocus(activeControl_->Handle());
      return;
    }
    break;
  case WM_GETMINMAXINFO: {
    // Windows' own limits are filled in first; constraints above 0 then replace them one by one,
    // and 0 leaves the default.
    DefaultHandler(Message);
    auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    if (!mmi)
      return;
    TSizeConstraints* c = Constraints();
    if (c->MinWidth() > 0)
      mmi->ptMinTrackSize.x = c->MinWidth();
    if (c->MinHeight() > 0)
      mmi->ptMinTrackSize.y = c->MinHeight();
    if (c->MaxWidth() > 0)
      mmi->ptMaxTrackSize.x = c->MaxWidth();
    if (c->MaxHeight() > 0)
      mmi->ptMaxTrackSize.y = c->MaxHeight();
    return;
  }
  case WM_SIZE:
    // Keeps the stored state in step when the user minimises, maximises or restores the window.
    // The message still goes on to the base class.
    switch (Message.WParam) {
    case SIZE_MINIMIZED:
      windowState_ = wsMinimized;
      break;
    case SIZE_MAXIMIZED:
      windowState_ = wsMaximized;
      break;
    case SIZE_RESTORED:
      windowState_ = wsNormal;
      break;
    default:
      break;
    }
    break;
  case WM_DESTROY:
    // A window that goes (with its frame, or for a new one) tells nobody.
    active_ = false;
    break;
  default:
    break;
  }
  TScrollingWinControl::WndProc(Message);
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect)
{
  TScrollingWinControl::AlignControls(AControl, Rect);
  // The MDI client fills what the aligned controls leave.
  if (clientHandle_)
    SetWindowPos(clientHandle_, HWND_BOTTOM, Rect.Left, Rect.Top, std::max(0, Rect.Width()), std::max(0, Rect.Height()),
                 SWP_NOACTIVATE);
}

void TCustomForm::DefaultHandler(TMessage& Message)
{
  if (!handle_)
    return;
  // DefFrameProcW answers WM_SIZE by stretching the client over the whole frame, covering the
  // aligned controls. That message therefore goes to the base class.
  if (formStyle_ == fsMDIForm && clientHandle_ && Message.Msg != WM_SIZE) {
    // Messages in the CN_ range belong to the library and mean nothing to the Windows default
    // procedures, so they end here with 0.
    if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + WM_USER) {
      Message.Result = 0;
      return;
    }
    Message.Result = DefFrameProcW(handle_, clientHandle_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  if (formStyle_ == fsMDIChild && !parent_ && !parentWindow_) {
    if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + WM_USER) {
      Message.Result = 0;
      return;
    }
    // An MDI child needs this procedure in place of the usual default one for its activation,
    // sizing and system menu to work with the client.
    Message.Result = DefMDIChildProcW(handle_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TScrollingWinControl::DefaultHandler(Message);
}

}  // namespace vcl
