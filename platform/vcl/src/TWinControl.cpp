/*
 * Ties a control object to a Win32 window and keeps the two in step. Windows are made on demand:
 * Handle leads through CreateHandle, CreateWnd and CreateParams to the system, and a shared window
 * procedure finds the object for a window in a table and hands it the messages through Perform.
 * WndProc reflects child notifications back to the child, routes keys, mouse and painting, and
 * leaves the rest to the class's original procedure. Text, bounds and styles are kept in fields,
 * so a window can be destroyed and made again. A parent deletes its child controls and aligns
 * them.
 */
#include "vcl/TWinControl.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "ControlActionGlue.h"
#include "vcl/Format.h"
#include "vcl/TApplication.h"
#include "vcl/TControlCanvas.h"
#include "vcl/TCustomForm.h"
#include "vcl/TScreen.h"

namespace vcl {

// The library's window procedure and the table of its windows.
struct WinControlAccess {
  // An entry with a null control stands for a detached window: it runs on defProc alone until
  // WM_NCDESTROY removes the entry.
  struct Entry {
    TWinControl* control;
    WNDPROC defProc;
  };

  static std::mutex& Lock()
  {
    static std::mutex m;
    return m;
  }
  static std::unordered_map<HWND, Entry>& Table()
  {
    // Never freed: globals freed at exit still use it.
    static auto* t = new std::unordered_map<HWND, Entry>;
    return *t;
  }
  // The control whose window is being made on this thread. The system sends messages before
  // CreateWindowExW returns, and WndProc learns from this whose they are.
  static thread_local TWinControl* creating;
  static thread_local int depth;

  // Copies the entry out, so the lock is not held while a message is handled. Handling one often
  // sends another, which comes back here for the same non-recursive mutex.
  static bool Find(HWND hwnd, Entry& out)
  {
    std::lock_guard g(Lock());
    auto it = Table().find(hwnd);
    if (it == Table().end())
      return false;
    out = it->second;
    return true;
  }
  static void Bind(HWND hwnd, TWinControl* control, WNDPROC defProc)
  {
    std::lock_guard g(Lock());
    Table()[hwnd] = Entry{control, defProc};
  }
  // The window goes on with its class's own procedure only.
  static void Detach(HWND hwnd)
  {
    std::lock_guard g(Lock());
    auto it = Table().find(hwnd);
    if (it != Table().end())
      it->second.control = nullptr;
  }
  static void Forget(HWND hwnd)
  {
    std::lock_guard g(Lock());
    Table().erase(hwnd);
  }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    Entry entry{nullptr, nullptr};
    if (!Find(hwnd, entry)) {
      if (!creating)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
      // The first message of a new window: the creating control is bound to the handle and the
      // slot is cleared, so that a window made while this message is handled is not taken for the
      // same control.
      entry = Entry{creating, creating->defWndProc_};
      creating->handle_ = hwnd;
      creating = nullptr;
      Bind(hwnd, entry.control, entry.defProc);
    }
    if (!entry.control) {
      LRESULT r = CallWindowProcW(entry.defProc ? entry.defProc : DefWindowProcW, hwnd, msg, wParam, lParam);
      if (msg == WM_NCDESTROY)
        Forget(hwnd);
      return r;
    }
    LRESULT result = 0;
    ++depth;
    try {
      result = entry.control->Perform(msg, wParam, lParam);
    } catch (...) {
      // Never through the window system: the application shows it.
      if (Application)
        Application->HandleException(entry.control);
    }
    --depth;
    // Waits for the outermost message, since an outer handler may still be drawing when a nested
    // one ends.
    if (depth == 0)
      TControlCanvas::FreeDeviceContexts();
    return result;
  }
};

thread_local TWinControl* WinControlAccess::creating = nullptr;
thread_local int WinControlAccess::depth = 0;

namespace {

// Key messages go to the focused control's object first (CN_KEYDOWN …),
// before they are translated and dispatched.
TObject keyFilterOwner;

bool KeyFilter(MSG& msg)
{
  switch (msg.message) {
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
  case WM_KEYUP:
  case WM_CHAR:
  case WM_SYSCHAR:
    break;
  default:
    return false;
  }
  TWinControl* control = nullptr;
  // The window with the key may not be one of the library's, such as the edit field inside a combo
  // box, so the nearest ancestor with a control is taken.
  for (HWND h = msg.hwnd; h && !control; h = GetParent(h))
    control = TWinControl::FindControl(h);
  if (!control)
    return false;
  return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// Registering again replaces the entry, so every new window makes sure
// the application object in use has it.
void InstallKeyFilter()
{
  if (Application)
    Application->RegisterMessageFilter(&keyFilterOwner, KeyFilter);
}

UINT NextControlId()
{
  // Runs from 1 to 0xFFFE and starts over: 0xFFFE % 0xFFFE is 0, plus 1 gives 1. Zero is left out
  // because CreateWnd reads it as no id yet.
  static UINT next = 0;
  next = next % 0xFFFE + 1;
  return next;
}

// Alt is read from the message itself: KF_ALTDOWN shifted by 16 is bit 29 of the key data. The
// mouse buttons are taken out of the keyboard state.
TShiftState KeyDataToShiftState(LPARAM keyData)
{
  TShiftState s = KeyboardStateToShiftState();
  s >> ssLeft >> ssRight >> ssMiddle;
  if (keyData & (static_cast<LPARAM>(KF_ALTDOWN) << 16))
    s << ssAlt;
  return s;
}

TPoint PosOf(LPARAM lParam) { return TPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

}  // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { brush_.SetColor(Color()); }

TWinControl::~TWinControl()
{
  // Comes first because RemoveControl and AlignControl test csDestroying; without it the remaining
  // children would be realigned after each removal.
  Destroying();
  // Child controls go with their parent, the last one first.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    // Taken out before the delete, so the child's destructor finds no parent_ and does not reach
    // back into this list.
    RemoveControl(child);
    delete child;
  }
  if (parent_)
    parent_->RemoveControl(this);
  // The window is detached before it is destroyed, so its last messages go to the class's own
  // procedure and not to an object whose derived parts are already gone.
  if (HWND h = DetachHandle())
    DestroyWindow(h);
}

HWND TWinControl::Handle()
{
  if (!handle_)
    CreateHandle();
  return handle_;
}

void TWinControl::CreateHandle()
{
  if (handle_)
    return;
  if (parent_)
    parent_->HandleNeeded();
  if (handle_)
    return;  // the parent made it with its visible children
  CreateWnd();
  CreatedWindow();
}

void TWinControl::CreatedWindow()
{
  InstallKeyFilter();
  // The place in the parent's z order.
  if (parent_) {
    // Later entries in controls_ lie nearer the top. The window is put just behind the next
    // control in the list that has a window: with A, B, C in the list and no window for B, A goes
    // behind C.
    auto& list = parent_->controls_;
    auto it = std::find(list.begin(), list.end(), this);
    HWND above = nullptr;
    for (auto j = it == list.end() ? it : it + 1; j != list.end(); ++j)
      if (auto* w = dynamic_cast<TWinControl*>(*j); w && w->handle_) {
        above = w->handle_;
        break;
      }
    if (above)
      SetWindowPos(handle_, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  // Goes by index and reads the size anew on each turn, since creating a child can run code that
  // changes the list.
  for (size_t i = 0; i < controls_.size(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(controls_[i]); w && w->visible_ && !w->handle_)
      w->CreateHandle();
  HandleBounds();
  Realign();
}

// Overrides call this first and then change what they need. WndParent comes from
// parent_->Handle(), so filling in the parameters can create the parent's window.
void TWinControl::CreateParams(TCreateParams& Params)
{
  Params.Caption = text_;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (controlStyle_.Contains(csAcceptsControls))
    Params.Style |= WS_CLIPCHILDREN;
  if (tabStop_)
    Params.Style |= WS_TABSTOP;
  if (visible_)
    Params.Style |= WS_VISIBLE;
  if (!enabled_)
    Params.Style |= WS_DISABLED;
  Params.X = left_;
  Params.Y = top_;
  Params.Width = width_;
  Params.Height = height_;
  Params.WndParent = parent_ ? parent_->Handle() : parentWindow_;
  Params.WindowClass = WNDCLASSW{};
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = DefWindowProcW;
  Params.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Params.WinClassName = ClassName().c_str();
}

// Borrows the settings of a system class and, above all, its procedure, which CreateWnd stores in
// defWndProc_. The class name is cleared because CreateWnd registers the class under the control's
// own name.
void TWinControl::CreateSubClass(TCreateParams& Params, const std::u16string& ClassName)
{
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, ClassName.c_str(), &wc))
    throw EOutOfResources(Format(u"Window class %s not found", UnicodeString(ClassName.c_str())));
  Params.WindowClass = wc;
  Params.WindowClass.lpszClassName = nullptr;
  Params.WindowClass.lpszMenuName = nullptr;
}

void TWinControl::CreateWnd()
{
  TCreateParams params;
  CreateParams(params);
  if ((params.Style & WS_CHILD) && !params.WndParent)
    throw EInvalidOperation(Format(u"Control '%s' has no parent window", Name()));
  // Must be set before the window is made: the first message reads it through
  // creating->defWndProc_.
  defWndProc_ = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : DefWindowProcW;
  WNDCLASSW existing{};
  // A class is registered once per class name, with the library's procedure in place of the
  // original; later controls with that name find it here.
  if (!GetClassInfoW(nullptr, params.WinClassName.c_str(), &existing)) {
    WNDCLASSW wc = params.WindowClass;
    wc.style |= CS_GLOBALCLASS;
    wc.lpfnWndProc = &WinControlAccess::WndProc;
    wc.hInstance = nullptr;
    wc.lpszClassName = params.WinClassName.c_str();
    if (!RegisterClassW(&wc))
      throw EOutOfResources(u"Cannot register the window class");
  }
  if (params.Style & WS_CHILD) {
    // The id is kept when the window is made again. WM_MEASUREITEM relies on it, as it finds the
    // child by id.
    if (!ctlId_)
      ctlId_ = NextControlId();
  }
  CreateWindowHandle(params);
  if (!handle_)
    throw EOutOfResources(u"Error creating window");
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
  HMENU id = (Params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<uintptr_t>(ctlId_)) : nullptr;
  WinControlAccess::creating = this;
  HWND h = CreateWindowExW(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                           Params.Y, Params.Width, Params.Height, Params.WndParent, id, nullptr, Params.Param);
  WinControlAccess::creating = nullptr;
  if (!h) {
    handle_ = nullptr;
    return;
  }
  handle_ = h;
}

void TWinControl::DestroyWnd()
{
  // Read while the window can still answer, so that CreateParams can give the next window the same
  // text.
  text_ = Text();
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle()
{
  if (handle_)
    DestroyWindow(handle_);
  handle_ = nullptr;
}

void TWinControl::DestroyHandle()
{
  if (!handle_)
    return;
  // The children's windows go first, each through its own DestroyWnd (a
  // control may keep what its window held).
  for (TControl* c : std::vector<TControl*>(controls_))
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->handle_)
      w->DestroyHandle();
  controlState_ << csDestroyingHandle;
  try {
    DestroyWnd();
  } catch (...) {
    controlState_ >> csDestroyingHandle;
    throw;
  }
  controlState_ >> csDestroyingHandle;
}

// Cuts the link between object and window and returns the window, which the caller must destroy.
// From then on FindControl gives nullptr for it.
HWND TWinControl::DetachHandle()
{
  HWND h = handle_;
  if (!h)
    return nullptr;
  text_ = Text();
  WinControlAccess::Detach(h);
  handle_ = nullptr;
  return h;
}

// Serves settings that the system reads at creation. Child windows go too, and the visible ones
// come back through CreatedWindow. What a window holds is lost unless the control's DestroyWnd
// saves it, as TTreeView does with its nodes.
void TWinControl::RecreateWnd()
{
  if (!handle_)
    return;
  DestroyHandle();
  if (CanHaveHandle())
    CreateHandle();
}

// With a parent_ the value is just remembered. Otherwise a window moves from one foreign parent to
// another as it is, while a change from or to no parent destroys it; it is made again if there is
// a new parent and the control is visible.
void TWinControl::SetParentWindow(HWND Value)
{
  if (parent_ || parentWindow_ == Value) {
    parentWindow_ = Value;
    return;
  }
  if (handle_ && parentWindow_ && Value)
    ::SetParent(handle_, Value);
  else
    DestroyHandle();
  parentWindow_ = Value;
  if (Value && visible_ && !handle_)
    CreateHandle();
}

void TWinControl::SetParent(TWinControl* AParent)
{
  if (parent_ == AParent)
    return;
  if (handle_ && !AParent) {
    if (parentWindow_)
      ::SetParent(handle_, parentWindow_);
    else if (!CanBeTopLevel())
      DestroyHandle();
  }
  TControl::SetParent(AParent);
}

// The topmost ancestor decides: it must sit in a foreign window or be able to stand alone.
// ClientRect and RecreateWnd ask this first, because CreateWnd throws for a child without a parent
// window.
bool TWinControl::CanHaveHandle() const
{
  const TWinControl* top = this;
  while (top->parent_)
    top = top->parent_;
  return top->parentWindow_ || top->CanBeTopLevel();
}

TControl* TWinControl::Controls(int Index) const
{
  if (Index < 0 || Index >= ControlCount())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return controls_[static_cast<size_t>(Index)];
}

void TWinControl::InsertControl(TControl* Control)
{
  controls_.push_back(Control);
  Control->parent_ = this;
  auto* win = dynamic_cast<TWinControl*>(Control);
  if (win)
    tabList_.push_back(win);
  if (Control->parentFont_)
    Control->TakeParentFont();
  if (Control->parentColor_)
    Control->TakeParentColor();
  Control->anchorsValid_ = false;
  if (win) {
    // There are three cases. If both have windows, the child's is moved over with its content. If
    // just the child has one, it is dropped until the parent gets its own. If just the parent has
    // one, a visible child gets its window now.
    if (win->handle_) {
      if (handle_) {
        ::SetParent(win->handle_, handle_);
        SetWindowPos(win->handle_, nullptr, win->left_, win->top_, win->width_, win->height_,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        win->DestroyHandle();
      }
    } else if (handle_ && win->visible_) {
      win->CreateHandle();
    }
  }
  Control->Invalidate();
  AlignControl(Control);
}

// A control that is not in the list is ignored. The area is invalidated and the focus taken away
// before parent_ is cleared, while the control still has its way up to the form.
void TWinControl::RemoveControl(TControl* Control)
{
  auto it = std::find(controls_.begin(), controls_.end(), Control);
  if (it == controls_.end())
    return;
  Control->Invalidate();
  controls_.erase(it);
  if (auto* win = dynamic_cast<TWinControl*>(Control)) {
    TCustomForm* form = GetParentForm(this);
    if (form && !form->ComponentState().Contains(csDestroying))
      form->DefocusControl(win);
    auto t = std::find(tabList_.begin(), tabList_.end(), win);
    if (t != tabList_.end())
      tabList_.erase(t);
  }
  Control->parent_ = nullptr;
  if (!ComponentState().Contains(csDestroying))
    Realign();
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls)
{
  // Goes backwards because the last control in the list lies on top, so the first hit is the one
  // the user sees.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!AllowWinControls && dynamic_cast<TWinControl*>(c))
      continue;
    if (!c->visible_ || (!AllowDisabled && !c->enabled_))
      continue;
    if (c->BoundsRect().Contains(Pos))
      return c;
  }
  return nullptr;
}

bool TWinControl::ContainsControl(TControl* Control) const
{
  for (TControl* c = Control; c; c = c->parent_)
    if (c == this)
      return true;
  return false;
}

int TWinControl::TabOrder() const
{
  if (!parent_)
    return -1;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value)
{
  if (!parent_)
    return;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end())
    return;
  list.erase(it);
  // Clamped after the erase, when the list is one shorter: among three controls, a Value of 9
  // becomes 2, the last place.
  Value = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value)
{
  if (tabStop_ == Value)
    return;
  tabStop_ = Value;
  if (handle_) {
    LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
    style = Value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(handle_, GWL_STYLE, style);
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// Goes depth first: a control comes before its own children, and each level is in tab order.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
  for (TWinControl* c : tabList_) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent)
{
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty())
    return nullptr;
  int count = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), CurControl);
  // The loop steps before it looks. If CurControl is not in the list, starting at count - 1 makes
  // a forward search try index 0 first, and starting at 0 makes a backward one try count - 1
  // first. The start itself comes last, so the search ends after one round.
  int start = found == list.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  do {
    if (GoForward) {
      if (++i == count)
        i = 0;
    } else {
      if (i == 0)
        i = count;
      --i;
    }
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c != CurControl && c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->parent_ == this))
      return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
  // When tab stops are not checked, CheckParent is on and the search stays among the direct
  // children.
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
    next->SetFocus();
}

bool TWinControl::CanFocus()
{
  for (TControl* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_)
      return false;
  const TWinControl* top = this;
  while (top->parent_)
    top = top->parent_;
  if (!top->parent_ && !top->parentWindow_ && top->CanBeTopLevel())
    return top->visible_;
  return true;
}

void TWinControl::SetFocus()
{
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
    return;
  }
  if (!CanFocus())
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  ::SetFocus(Handle());
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// Undoes one DisableAlign. Requests made meanwhile have just set csAlignmentNeeded, and the last
// call turns them into a single Realign.
void TWinControl::EnableAlign()
{
  if (alignLevel_ > 0)
    --alignLevel_;
  if (alignLevel_ == 0 && controlState_.Contains(csAlignmentNeeded))
    Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControl(TControl* AControl)
{
  if (!handle_ || ComponentState().Contains(csDestroying))
    return;
  if (alignLevel_ != 0) {
    controlState_ << csAlignmentNeeded;
    return;
  }
  // Moving a child can ask for alignment again; with the level raised, such calls end in the
  // branch above. The flag they leave is cleared before EnableAlign, or the pass would start over.
  DisableAlign();
  try {
    TRect r = ClientRect();
    AdjustClientRect(r);
    AlignControls(AControl, r);
  } catch (...) {
    controlState_ >> csAlignmentNeeded;
    EnableAlign();
    throw;
  }
  controlState_ >> csAlignmentNeeded;
  EnableAlign();
}

namespace {

// True when C1 goes before C2 in the order of an alignment (the control
// being moved is tried first, so it wins ties).
bool InsertBefore(TControl* c1, TControl* c2, TAlign align)
{
  // The control nearest its edge goes first and so gets the edge: the smallest Top for alTop, the
  // largest lower edge for alBottom.
  switch (align) {
  case alTop:
    return c1->Top() < c2->Top();
  case alBottom:
    return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
  case alLeft:
    return c1->Left() < c2->Left();
  case alRight:
    return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
  default:
    return false;
  }
}

}  // namespace

// Fills Rect from the edges inward, shrinking it after each control placed at an edge. In a 200 x
// 100 area, an alTop control 20 high gets 200 x 20, an alLeft one 50 wide then gets 50 x 80 at (0,
// 20), and an alClient one the remaining 150 x 80 at (50, 20). Anchored controls go by the full
// client size, because AdjustClientRect may have narrowed Rect.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
  TRect client = ClientRect();
  // Anchored controls first, from the client size.
  for (TControl* c : std::vector<TControl*>(controls_))
    if (c->align_ == alNone && c->visible_)
      c->AnchorTo(client.Width(), client.Height());

  auto place = [&](TControl* c, int l, int t, int w, int h) {
    // Tells SetBounds that the move comes from the layout, so that it does not mark the anchors as
    // out of date.
    c->anchoring_ = true;
    try {
      c->SetBounds(l, t, w, h);
    } catch (...) {
      c->anchoring_ = false;
      throw;
    }
    c->anchoring_ = false;
  };

  static constexpr TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign align : kOrder) {
    std::vector<TControl*> list;
    if (AControl && AControl->align_ == align && AControl->visible_ && AControl->parent_ == this)
      list.push_back(AControl);
    for (TControl* c : controls_) {
      if (c == AControl || c->align_ != align || !c->visible_)
        continue;
      size_t i = 0;
      while (i < list.size() && !InsertBefore(c, list[i], align))
        ++i;
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), c);
    }
    for (TControl* c : list) {
      int w = std::max(0, Rect.Width());
      int h = std::max(0, Rect.Height());
      switch (align) {
      case alTop:
        place(c, Rect.Left, Rect.Top, w, c->height_);
        // The height is read again after the placing, because SetBounds may have limited it by the
        // constraints.
        Rect.Top += c->height_;
        break;
      case alBottom:
        place(c, Rect.Left, Rect.Bottom - c->height_, w, c->height_);
        Rect.Bottom -= c->height_;
        break;
      case alLeft:
        place(c, Rect.Left, Rect.Top, c->width_, h);
        Rect.Left += c->width_;
        break;
      case alRight:
        place(c, Rect.Right - c->width_, Rect.Top, c->width_, h);
        Rect.Right -= c->width_;
        break;
      case alClient:
        place(c, Rect.Left, Rect.Top, w, h);
        break;
      default:
        break;
      }
    }
  }
  // Comes last, with the space that is left. CustomAlignPosition may change the four values; the
  // one in this class leaves them as they are.
  for (TControl* c : std::vector<TControl*>(controls_)) {
    if (c->align_ != alCustom || !c->visible_)
      continue;
    int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
    CustomAlignPosition(c, l, t, w, h, Rect);
    place(c, l, t, w, h);
  }
}

void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&, TRect&) {}

TRect TWinControl::ClientRect()
{
  if (!handle_) {
    // Asking for the client size can make the window, since the system decides how much of it the
    // borders take. Where no window is possible, the base class answers.
    if (!CanHaveHandle())
      return TControl::ClientRect();
    CreateHandle();
  }
  RECT r{};
  GetClientRect(handle_, &r);
  return TRect(r);
}

TPoint TWinControl::ClientOrigin()
{
  if (!handle_)
    return TControl::ClientOrigin();
  POINT p{0, 0};
  ::ClientToScreen(handle_, &p);
  return TPoint(p);
}

bool TWinControl::Showing() const
{
  if (!visible_)
    return false;
  if (parent_)
    return parent_->Showing();
  if (parentWindow_)
    return IsWindowVisible(parentWindow_) != FALSE;
  return handle_ && IsWindowVisible(handle_);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
  if (!handle_) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  constraints_.Apply(AWidth, AHeight);
  // CanResize can refuse the new size; the position still changes.
  if ((AWidth != width_ || AHeight != height_) && !CanResize(AWidth, AHeight)) {
    AWidth = width_;
    AHeight = height_;
  }
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
    return;
  if (!anchoring_)
    anchorsValid_ = false;
  SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // SetWindowPos sends messages before it returns, and a handler of one of them may have destroyed
  // the window.
  if (!handle_)
    return;
  HandleBounds();
  RequestAlign();
}

void TWinControl::HandleBounds()
{
  // A minimized window reports a place and size that are not those of the control, and they must
  // not reach the fields.
  if (!handle_ || IsIconic(handle_))
    return;
  RECT r{};
  GetWindowRect(handle_, &r);
  HWND parent = GetParent(handle_);
  // GetParent gives the owner for a top-level window, hence the test of WS_CHILD. A child's bounds
  // are kept in its parent's client coordinates, those of a top-level window in screen
  // coordinates.
  if (parent && (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  TRect now(r);
  if (now != BoundsRect())
    UpdateBoundsRect(now);
}

UnicodeString TWinControl::Text() const
{
  if (!handle_)
    return text_;
  int n = GetWindowTextLengthW(handle_);
  std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
  // The length asked for above may be larger than the text really copied, so the buffer is cut to
  // what came.
  int got = GetWindowTextW(handle_, buffer.data(), n + 1);
  buffer.resize(static_cast<size_t>(std::max(0, got)));
  return UnicodeString(std::move(buffer));
}

void TWinControl::SetText(const UnicodeString& Value)
{
  if (Text() == Value)
    return;
  text_ = Value;
  if (handle_)
    SetWindowTextW(handle_, Value.c_str());
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TWinControl::Invalidate()
{
  if (handle_)
    InvalidateRect(handle_, nullptr, controlStyle_.Contains(csOpaque) ? FALSE : TRUE);
}

void TWinControl::Repaint()
{
  Invalidate();
  Update();
}

void TWinControl::Update()
{
  if (handle_)
    UpdateWindow(handle_);
}

void TWinControl::Broadcast(TMessage& Message)
{
  for (TControl* c : std::vector<TControl*>(controls_)) {
    // A handler may have removed or freed a control that is still in the copy, so it is looked up
    // in the live list before it is used.
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end())
      continue;
    c->WindowProc ? c->WindowProc(Message) : c->WndProc(Message);
    if (Message.Result != 0)
      return;
  }
}

void TWinControl::SetCreatingControl(TWinControl* Control) { WinControlAccess::creating = Control; }

TWinControl* TWinControl::FindControl(HWND Handle)
{
  if (!Handle)
    return nullptr;
  WinControlAccess::Entry e{nullptr, nullptr};
  return WinControlAccess::Find(Handle, e) ? e.control : nullptr;
}

void TWinControl::FontChanged()
{
  if (handle_)
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
  for (TControl* c : std::vector<TControl*>(controls_))
    c->Perform(CM_PARENTFONTCHANGED, 0, 0);
  Invalidate();
}

void TWinControl::ColorChanged()
{
  brush_.SetColor(color_);
  for (TControl* c : std::vector<TControl*>(controls_))
    c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  Invalidate();
}

void TWinControl::VisibleChanged()
{
  // A child that was hidden when its parent's window was made got none of its own. It is made here
  // when the child is first shown, provided the parent has one.
  if (handle_) {
    ShowWindow(handle_, visible_ ? SW_SHOWNA : SW_HIDE);
  } else if (visible_ && CanHaveHandle() && ((parent_ && parent_->handle_) || (!parent_ && parentWindow_))) {
    CreateHandle();
  }
}

void TWinControl::EnabledChanged()
{
  if (handle_)
    EnableWindow(handle_, enabled_ ? TRUE : FALSE);
  Invalidate();
}

void TWinControl::SetZOrder(bool TopMost)
{
  TControl::SetZOrder(TopMost);
  if (handle_)
    SetWindowPos(handle_, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift)
{
  if (OnKeyDown)
    OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift)
{
  if (OnKeyUp)
    OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(WCHAR& Key)
{
  if (OnKeyPress)
    OnKeyPress(this, Key);
}

void TWinControl::DoEnter()
{
  if (OnEnter)
    OnEnter(this);
}

void TWinControl::DoExit()
{
  if (OnExit)
    OnExit(this);
}

bool TWinControl::DoKeyDown(TMessage& Message)
{
  TCustomForm* form = GetParentForm(this);
  // A form with KeyPreview sees the key first; form != this keeps a form from calling itself. True
  // means the key is used up, which a handler says by setting Key to 0. Otherwise a changed key is
  // written back to WParam, so the default handler acts on the new one.
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message))
    return true;
  if (controlStyle_.Contains(csNoStdEvents))
    return false;
  WORD key = static_cast<WORD>(Message.WParam);
  KeyDown(key, KeyDataToShiftState(Message.LParam));
  if (key == 0)
    return true;
  Message.WParam = key;
  return false;
}

bool TWinControl::DoKeyUp(TMessage& Message)
{
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message))
    return true;
  if (controlStyle_.Contains(csNoStdEvents))
    return false;
  WORD key = static_cast<WORD>(Message.WParam);
  KeyUp(key, KeyDataToShiftState(Message.LParam));
  if (key == 0)
    return true;
  Message.WParam = key;
  return false;
}

bool TWinControl::DoKeyPress(TMessage& Message)
{
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message))
    return true;
  if (controlStyle_.Contains(csNoStdEvents))
    return false;
  WCHAR ch = static_cast<WCHAR>(Message.WParam);
  KeyPress(ch);
  if (ch == 0)
    return true;
  Message.WParam = ch;
  return false;
}

// Does something just for borrowed system classes: their procedure is asked to paint into the DC
// given in WParam.
void TWinControl::PaintWindow(HDC DC)
{
  if (defWndProc_ == DefWindowProcW)
    return;
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintHandler(TMessage& Message)
{
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  PAINTSTRUCT ps{};
  bool own = dc == nullptr;
  if (own)
    dc = BeginPaint(handle_, &ps);
  try {
    // A system control may change the DC, so its state is put back before the child controls paint
    // on it.
    int saved = SaveDC(dc);
    PaintWindow(dc);
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
  } catch (...) {
    if (own)
      EndPaint(handle_, &ps);
    throw;
  }
  if (own)
    EndPaint(handle_, &ps);
}

bool TWinControl::HasGraphicControls() const
{
  return std::any_of(controls_.begin(), controls_.end(),
                     [](TControl* c) { return dynamic_cast<TWinControl*>(c) == nullptr; });
}

void TWinControl::PaintControls(HDC DC, TControl* First)
{
  auto it = First ? std::find(controls_.begin(), controls_.end(), First) : controls_.begin();
  RECT clip{};
  GetClipBox(DC, &clip);
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c) || !c->visible_)
      continue;
    RECT bounds = c->BoundsRect();
    RECT common{};
    if (!IntersectRect(&common, &bounds, &clip))
      continue;
    int saved = SaveDC(DC);
    // Moves the origin so that the control paints from (0, 0) of its own area, and clips it to its
    // size. RestoreDC undoes both before the next control.
    OffsetViewportOrgEx(DC, c->left_, c->top_, nullptr);
    IntersectClipRect(DC, 0, 0, c->width_, c->height_);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

// Gives mouse messages to child controls that have no window. While this window has the capture,
// the capturing child gets them wherever the pointer is; otherwise the control under the pointer
// does. The point is made relative to the control: (50, 40) on one at (30, 10) becomes (20, 30).
bool TWinControl::IsControlMouseMsg(TMessage& Message)
{
  TControl* target = nullptr;
  if (handle_ && GetCapture() == handle_) {
    TControl* cap = GetCaptureControl();
    if (cap && cap != this && cap->parent_ == this)
      target = cap;
  } else {
    target = ControlAtPos(PosOf(Message.LParam), false);
  }
  if (!target)
    return false;
  TPoint p = PosOf(Message.LParam);
  Message.Result = target->Perform(Message.Msg, Message.WParam, MAKELPARAM(p.X - target->left_, p.Y - target->top_));
  return true;
}

// The system tells the parent about events in a child window. This sends them on to the child's
// own object as CN_BASE plus the message, where TTreeView and TUpDown pick them up. False lets the
// parent treat the message itself; the test against handle_ keeps a window from reflecting to
// itself.
bool TWinControl::ReflectNotification(TMessage& Message, HWND Child)
{
  if (!Child || Child == handle_)
    return false;
  TWinControl* control = FindControl(Child);
  if (!control)
    return false;
  Message.Result = control->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
  return true;
}

void TWinControl::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_COMMAND:
  case WM_HSCROLL:
  case WM_VSCROLL:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC:
    if (ReflectNotification(Message, reinterpret_cast<HWND>(Message.LParam)))
      return;
    break;
  case WM_NOTIFY: {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (hdr && ReflectNotification(Message, hdr->hwndFrom))
      return;
    break;
  }
  case WM_DRAWITEM: {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (dis && dis->CtlType != ODT_MENU && ReflectNotification(Message, dis->hwndItem))
      return;
    break;
  }
  case WM_DELETEITEM: {
    auto* dis = reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam);
    if (dis && ReflectNotification(Message, dis->hwndItem))
      return;
    break;
  }
  case WM_COMPAREITEM: {
    auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam);
    if (cis && ReflectNotification(Message, cis->hwndItem))
      return;
    break;
  }
  case WM_MEASUREITEM: {
    // This message carries a control id instead of a window handle, hence GetDlgItem. Menu items
    // are left out, as in WM_DRAWITEM, since they belong to no child control.
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    if (mis && mis->CtlType != ODT_MENU && handle_ &&
        ReflectNotification(Message, GetDlgItem(handle_, static_cast<int>(mis->CtlID))))
      return;
    break;
  }
  case CN_CTLCOLORBTN:
  case CN_CTLCOLORDLG:
  case CN_CTLCOLOREDIT:
  case CN_CTLCOLORLISTBOX:
  case CN_CTLCOLORMSGBOX:
  case CN_CTLCOLORSCROLLBAR:
  case CN_CTLCOLORSTATIC: {
    // The system paints the background with the returned brush and the text with the colours set
    // in the DC. The brush still belongs to the control.
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    SetTextColor(dc, ColorToRGB(font_.Color()));
    SetBkColor(dc, ColorToRGB(brush_.Color()));
    Message.Result = reinterpret_cast<LRESULT>(brush_.Handle());
    return;
  }
  case CN_KEYDOWN:
  case CN_SYSKEYDOWN: {
    WORD key = static_cast<WORD>(Message.WParam);
    TCustomForm* form = GetParentForm(this);
    // Set to 1 in advance, so that each early return below reports the key as used and KeyFilter
    // returns true. The form's shortcuts come first.
    Message.Result = 1;
    if (form && form->IsShortCut(key, KeyDataToShiftState(Message.LParam)))
      return;
    // The mask names what a control must ask for to keep the key. For Tab, a control that does not
    // answer WM_GETDLGCODE with DLGC_WANTTAB leaves the key to the form as CM_DIALOGKEY. Keys with
    // mask 0 end with result 0 and go on as ordinary key messages.
    UINT mask = 0;
    switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
    }
    if (mask && form && Message.Msg == CN_KEYDOWN && handle_) {
      MSG msg{handle_, WM_KEYDOWN, Message.WParam, Message.LParam, 0, {0, 0}};
      LRESULT code = SendMessageW(handle_, WM_GETDLGCODE, Message.WParam, reinterpret_cast<LPARAM>(&msg));
      if (!(code & mask) && form->Perform(CM_DIALOGKEY, key, 0) != 0)
        return;
    }
    Message.Result = 0;
    return;
  }
  case CN_KEYUP:
  case CN_CHAR:
  case CN_SYSCHAR:
    Message.Result = 0;
    return;
  case CM_DIALOGKEY:
  case CM_FOCUSCHANGED:
    Broadcast(Message);
    return;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    if (!DoKeyDown(Message))
      DefaultHandler(Message);
    return;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    if (!DoKeyUp(Message))
      DefaultHandler(Message);
    return;
  case WM_CHAR:
    if (!DoKeyPress(Message))
      DefaultHandler(Message);
    return;
  case WM_SETFOCUS: {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this) {
      if (!form->SetFocusedControl(this))
        return;
    } else if (!form) {
      DoEnter();
    }
    DefaultHandler(Message);
    return;
  }
  case WM_KILLFOCUS:
    DefaultHandler(Message);
    if (!GetParentForm(this))
      DoExit();
    return;
  case WM_PAINT:
    // A system control paints itself; with controls of no window on it
    // (pictures, shapes) it paints into the handler's DC and they follow.
    if (defWndProc_ == DefWindowProcW || Message.WParam || HasGraphicControls()) {
      PaintHandler(Message);
      return;
    }
    break;
  case WM_ERASEBKGND:
    if (defWndProc_ == DefWindowProcW) {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      RECT r{};
      GetClientRect(handle_, &r);
      FillRect(dc, &r, brush_.Handle());
      Message.Result = 1;
      return;
    }
    break;
  case WM_SIZE:
    DefaultHandler(Message);
    if (Message.WParam != SIZE_MINIMIZED) {
      HandleBounds();
      Realign();
      Resize();
    }
    return;
  case WM_MOVE:
    DefaultHandler(Message);
    HandleBounds();
    return;
  case WM_SETCURSOR:
    // A cursor set for the whole screen wins, then that of the child under the pointer or of this
    // control, and crDefault leaves the choice to the system procedure.
    if (reinterpret_cast<HWND>(Message.WParam) == handle_) {
      if (Screen && Screen->Cursor() != crDefault) {
        ::SetCursor(Screen->Cursors(Screen->Cursor()));
        Message.Result = 1;
        return;
      }
      if (LOWORD(Message.LParam) == HTCLIENT) {
        POINT p{};
        GetCursorPos(&p);
        TControl* under = ControlAtPos(ScreenToClient(TPoint(p)), false);
        if (!under)
          under = this;
        if (under->cursor_ != crDefault && Screen) {
          ::SetCursor(Screen->Cursors(under->cursor_));
          Message.Result = 1;
          return;
        }
      }
    }
    break;
  case WM_CONTEXTMENU: {
    TPoint pt = PosOf(Message.LParam);
    TControl* target = nullptr;
    // The point (-1, -1) stands for a menu asked for by keyboard, where no pointer position
    // applies; the menu then opens at the client origin.
    if (pt.X == -1 && pt.Y == -1)
      pt = ClientOrigin();
    else
      target = ControlAtPos(ScreenToClient(pt), false);
    if (target && detail::PopupAt(target, target->popupMenu_, pt)) {
      Message.Result = 1;
      return;
    }
    if (detail::PopupAt(this, popupMenu_, pt)) {
      Message.Result = 1;
      return;
    }
    break;
  }
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_MBUTTONDOWN) {
      // A press inside an MDI child that is not the active one activates it.
      TCustomForm* form = GetParentForm(this);
      if (form && form != this && form->FormStyle() == fsMDIChild && !form->Active())
        form->Show();
    }
    if (IsControlMouseMsg(Message)) {
      if (Message.Msg == WM_RBUTTONUP) {
        // A right click on a graphic control still ends in the window's
        // context menu message, which finds the control under the point.
        LRESULT kept = Message.Result;
        DefaultHandler(Message);
        Message.Result = kept;
      }
      return;
    }
    break;
  case WM_DESTROY:
    // Also reached when the system destroys this window along with its parent's, in which case
    // DestroyWnd has not saved the text.
    text_ = Text();
    DefaultHandler(Message);
    return;
  // The last message of a window. DefaultHandler needs handle_, so it runs first. Then the table
  // entry goes, because the system may give the same handle value to a new window.
  case WM_NCDESTROY: {
    HWND h = handle_;
    DefaultHandler(Message);
    WinControlAccess::Forget(h);
    handle_ = nullptr;
    return;
  }
  default:
    break;
  }
  TControl::WndProc(Message);
}

void TWinControl::DefaultHandler(TMessage& Message)
{
  if (!handle_)
    return;
  // The CN_ messages are the library's own and mean nothing to the system procedure, so one that
  // was not handled ends here with 0.
  if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + WM_USER) {
    Message.Result = 0;
    return;
  }
  Message.Result =
      CallWindowProcW(defWndProc_ ? defWndProc_ : DefWindowProcW, handle_, Message.Msg, Message.WParam, Message.LParam);
}

}  // namespace vcl
