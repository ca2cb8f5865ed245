/*
 * Runs the main thread's message loop. Each message passes OnMessage, the registered filters and
 * the MDI keys before it is dispatched, and the first to handle it stops it. With the queue empty,
 * Idle calls OnIdle, sees to the action updates, runs methods handed over by other threads and
 * then sleeps. A window made on demand receives the wake-up and the idle timer.
 */
#include "vcl/TApplication.h"

#include <algorithm>

#include "SyncWake.h"
#include "vcl/AllocateHWnd.h"
#include "vcl/FileUtils.h"
#include "vcl/TForm.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"
#include "win/mdi.h"
#include "win/module.h"
#include "win/thread.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

constexpr UINT_PTR kIdleTimer = 1;
constexpr WORD kHelpContext = 1;  // HELP_CONTEXT

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID; }

template <class List, class F>
void Register(List& list, TObject* owner, F call)
{
  // One entry per owner: registering again replaces the call and keeps its place in the order.
  for (auto& e : list)
    if (e.owner == owner) {
      e.call = std::move(call);
      return;
    }
  list.push_back({owner, std::move(call)});
}

template <class List>
void Unregister(List& list, TObject* owner)
{
  std::erase_if(list, [&](const auto& e) { return e.owner == owner; });
}

// The program's application and screen objects, made when the library is
// loaded and freed (the application first, with the forms it owns) when
// it is unloaded.
struct Globals {
  // Members are built in the order they are declared, so the screen exists before the application
  // does. The destructor compares before clearing, as the global pointer may by then name another
  // object.
  TScreen* screen;
  TApplication* application;
  Globals() : screen(new TScreen(nullptr)), application(new TApplication(nullptr))
  {
    Screen = screen;
    Application = application;
  }
  ~Globals()
  {
    // Cleared before the delete, so code that runs while the forms are destroyed finds null, not a
    // half-destroyed object.
    if (Application == application)
      Application = nullptr;
    delete application;
    if (Screen == screen)
      Screen = nullptr;
    delete screen;
  }
} globals;

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication()
{
  // The forms go while this object can still hear of them.
  DestroyComponents();
  if (idleTimerArmed_ && handle_)
    KillTimer(handle_, kIdleTimer);
  if (handle_) {
    detail::ClearSyncWakeWindow(handle_);
    DeallocateHWnd(handle_);
    // Another application object (the program's) wakes the main thread
    // from now on.
    if (Application && Application != this && Application->HandleAllocated())
      detail::SetSyncWakeWindow(Application->handle_);
  }
}

void TApplication::Initialize() { Handle(); }

HWND TApplication::Handle()
{
  // A window's messages go to the thread that created it, so only the main thread makes one; other
  // threads get whatever `handle_` holds. A handle whose window has been destroyed is replaced.
  if ((!handle_ || !IsWindow(handle_)) && OnMainThread()) {
    handle_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    // A timer of the old window went with it; were the flag left set, Idle would never start
    // another.
    idleTimerArmed_ = false;
    // Catches up on a title given before the window existed.
    if (titleSet_)
      SetWindowTextW(handle_, title_.c_str());
    detail::SetSyncWakeWindow(handle_);
  }
  return handle_;
}

bool TApplication::HandleAllocated() const { return handle_ && IsWindow(handle_); }

void TApplication::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_NULL:
    // A thread handed a method over (also while a modal loop runs).
    CheckSynchronize();
    return;
  case WM_TIMER:
    if (Message.WParam == kIdleTimer) {
      // A Windows timer repeats until killed, so this makes it fire once. The flags are reset
      // before the updates run, which lets messages handled during them ask for another round.
      KillTimer(handle_, kIdleTimer);
      idleTimerArmed_ = false;
      idleUpdateDue_ = false;
      DoActionIdle();
      return;
    }
    break;
  default:
    break;
  }
  Message.Result = DefWindowProcW(handle_, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  // Drops the callbacks along with the pointers, so nothing shows or asks a main form that is
  // gone.
  if (Operation == opRemove && AComponent && AComponent == mainFormComponent_) {
    mainForm_ = nullptr;
    mainFormComponent_ = nullptr;
    showMainForm_ = nullptr;
    mainFormHandle_ = nullptr;
  }
}

void TApplication::SetMainForm(TForm* Form, TComponent* Component, std::function<void()> Show,
                               std::function<HWND()> FormHandle)
{
  mainForm_ = Form;
  mainFormComponent_ = Component;
  showMainForm_ = std::move(Show);
  mainFormHandle_ = std::move(FormHandle);
}

HWND TApplication::MainFormHandle() const { return mainFormHandle_ ? mainFormHandle_() : nullptr; }

void TApplication::Run()
{
  // A Terminate asked before still ends it: its WM_QUIT is waiting.
  terminated_ = false;
  Handle();
  if (ShowMainForm && showMainForm_)
    showMainForm_();
  while (!terminated_) {
    // The try sits inside the loop, so an exception costs one message and not the whole run.
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
}

void TApplication::HandleMessage()
{
  MSG msg{};
  if (!ProcessMessage(msg))
    Idle(msg);
}

void TApplication::ProcessMessages()
{
  MSG msg{};
  // Empties the queue without idling. WM_QUIT also counts as a message here: it sets
  // `terminated_`, and the loop goes on until nothing is waiting.
  while (ProcessMessage(msg)) {}
}

bool TApplication::ProcessMessage(MSG& Msg)
{
  if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE))
    return false;
  if (Msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  // The idle timer's own message must not count as activity, or each update would ask for the next
  // and the program would never come to rest.
  if (!(Msg.message == WM_TIMER && Msg.hwnd == handle_ && Msg.wParam == kIdleTimer))
    idleUpdateDue_ = true;
  bool handled = false;
  if (OnMessage)
    OnMessage(Msg, handled);
  if (!handled) {
    auto filters = filters_;  // a filter may unregister
    for (auto& f : filters)
      if (f.call(Msg)) {
        handled = true;
        break;
      }
  }
  // The MDI keys (Ctrl+F6, Ctrl+Tab, Ctrl+F4) of the main form's children.
  if (!handled && mainForm_ && mainForm_->FormStyle() == fsMDIForm && mainForm_->ClientHandle() &&
      (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN))
    handled = TranslateMDISysAccel(mainForm_->ClientHandle(), &Msg) != FALSE;
  if (!handled) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  return true;
}

void TApplication::Idle(const MSG&)
{
  // Staying true means there is nothing left to do and the thread may sleep; an OnIdle that clears
  // it puts off the updates and is called again when the queue is next empty.
  bool done = true;
  try {
    if (OnIdle)
      OnIdle(this, done);
    if (done) {
      if (ActionUpdateDelay <= 0) {
        DoActionIdle();
      } else if (idleUpdateDue_ && !idleTimerArmed_ && Handle()) {
        // One timer serves a whole burst: with a delay of 100, the first idle pass arms it, later
        // passes find it armed, and a single update follows about 100 ms after the first.
        idleTimerArmed_ = SetTimer(handle_, kIdleTimer, static_cast<UINT>(ActionUpdateDelay), nullptr) != 0;
      }
    }
  } catch (...) {
    HandleException(this);
  }
  // Methods that just ran may have left new work, so the queue is looked at again before sleeping.
  if (OnMainThread() && CheckSynchronize())
    done = false;
  if (done)
    WaitMessage();
}

void TApplication::DoActionIdle()
{
  auto updates = idleUpdates_;  // an update may unregister
  for (auto& u : updates) {
    // The copy may still hold an owner that an earlier update unregistered; its call must not run,
    // as the owner may be gone.
    bool stillThere =
        std::any_of(idleUpdates_.begin(), idleUpdates_.end(), [&](const auto& e) { return e.owner == u.owner; });
    if (!stillThere)
      continue;
    // Caught for each update, so that one failing does not stop the others.
    try {
      u.call();
    } catch (...) {
      HandleException(this);
    }
  }
}

void TApplication::RegisterIdleUpdate(TObject* Owner, std::function<void()> Update)
{
  Register(idleUpdates_, Owner, std::move(Update));
}

void TApplication::UnregisterIdleUpdate(TObject* Owner) { Unregister(idleUpdates_, Owner); }

void TApplication::RegisterMessageFilter(TObject* Owner, std::function<bool(MSG&)> Filter)
{
  Register(filters_, Owner, std::move(Filter));
}

void TApplication::UnregisterMessageFilter(TObject* Owner) { Unregister(filters_, Owner); }

void TApplication::Terminate()
{
  // PostQuitMessage acts on the calling thread's queue, so any other thread has to post WM_QUIT to
  // the main one. Run ends when ProcessMessage takes it out.
  if (OnMainThread())
    PostQuitMessage(0);
  else
    PostThreadMessageW(MainThreadID, WM_QUIT, 0, 0);
}

UnicodeString TApplication::Title() const
{
  // The flag, not the text, decides, so a title set to empty stays empty. Otherwise the program's
  // file name without its extension serves: Tool.exe gives Tool.
  if (titleSet_)
    return title_;
  return ChangeFileExt(ExtractFileName(ExeName()), UnicodeString());
}

void TApplication::SetTitle(const UnicodeString& Value)
{
  title_ = Value;
  titleSet_ = true;
  if (HandleAllocated())
    SetWindowTextW(handle_, title_.c_str());
}

UnicodeString TApplication::ExeName() const
{
  std::u16string buffer(MAX_PATH, u'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut and the buffer size returned, so only a smaller result is
    // complete; the buffer otherwise doubles, from 260 to 520 and on.
    if (n < buffer.size()) {
      buffer.resize(n);
      return UnicodeString(std::move(buffer));
    }
    buffer.resize(buffer.size() * 2);
  }
}

void TApplication::SetHint(const UnicodeString& Value)
{
  // OnHint hears of real changes only.
  if (hint_ == Value)
    return;
  hint_ = Value;
  if (OnHint)
    OnHint(this);
}

bool TApplication::HelpContext(THelpContext Context)
{
  bool callHelp = true;
  bool shown = false;
  if (OnHelp)
    shown = OnHelp(kHelpContext, Context, callHelp);
  // OnHelp can clear `callHelp` to keep the viewer out; if the viewer does run, its answer
  // replaces the handler's.
  if (callHelp && !HelpFile.IsEmpty() && HelpViewer)
    shown = HelpViewer(HelpFile, Context);
  return shown;
}

int TApplication::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags)
{
  // An owner window is disabled while the box is open, so the active window is preferred and the
  // main form is the fallback.
  HWND owner = GetActiveWindow();
  if (!owner)
    owner = MainFormHandle();
  return ::MessageBoxW(owner, Text.c_str(), Caption.c_str(), static_cast<UINT>(Flags));
}

void TApplication::BringToFront()
{
  HWND target = GetActiveWindow();
  if (!target)
    target = MainFormHandle();
  if (!target)
    return;
  BringWindowToTop(target);
  SetForegroundWindow(target);
}

void TApplication::Minimize()
{
  if (HWND h = MainFormHandle())
    ShowWindow(h, SW_MINIMIZE);
}

void TApplication::Restore()
{
  if (HWND h = MainFormHandle())
    if (IsIconic(h))
      ShowWindow(h, SW_RESTORE);
}

void TApplication::HandleException(TObject* Sender)
{
  // Works only while an exception is being handled, as in a catch block; at other times there is
  // none and nothing happens.
  std::exception_ptr current = std::current_exception();
  if (!current)
    return;
  try {
    // Thrown again to sort it by type. EAbort is caught first and ends silently, while foreign
    // types are wrapped in an Exception for OnException. The wrapper lives on the stack, so a
    // handler must not keep the pointer.
    std::rethrow_exception(current);
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException)
      OnException(Sender, &e);
    else
      ShowException(&e);
  } catch (std::exception& e) {
    Exception wrapped{UnicodeString(e.what())};
    if (OnException)
      OnException(Sender, &wrapped);
    else
      ShowException(&wrapped);
  } catch (...) {
    Exception wrapped{UnicodeString(u"Unknown exception")};
    if (OnException)
      OnException(Sender, &wrapped);
    else
      ShowException(&wrapped);
  }
}

void TApplication::ShowException(Exception* E)
{
  if (!E)
    return;
  UnicodeString text = E->Message;
  // Strings count from 1, so this is the last character. "Disk full" gets a full stop; text ending
  // in '.', '!' or ')' is left alone, as none of these is above '.'.
  if (!text.IsEmpty() && text[text.Length()] > u'.')
    text += u'.';
  MessageBox(text, Title(), MB_OK | MB_ICONSTOP);
}

}  // namespace vcl
