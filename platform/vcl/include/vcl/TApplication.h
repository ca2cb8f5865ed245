// The application object: the message loop of the main thread and what
// belongs to the whole program (main form, title, hints, help, message
// boxes, idle-time updates, the standard exception box).
//
// The loop: HandleMessage takes one message (ProcessMessage) or, when the
// queue is empty, does the idle work and waits for the next message. A
// message goes first to OnMessage, then to the registered message filters
// (the forms' dialog keys and MDI keys), and only when none of them handled
// it is it translated and dispatched. WM_QUIT (Terminate) ends Run. Idle
// work: OnIdle; then, when OnIdle left Done set, the registered idle
// updates (the action lists' updates); then the synchronised and queued
// methods of the threads (vcl/TThread.h).
//
// ActionUpdateDelay: 0 (or less) runs the idle updates each time the queue
// empties; a positive delay runs them that many milliseconds (of the
// process clock) after the queue emptied, once per batch of other messages.
//
// Forms plug in through CreateForm: the first class derived from TForm that
// it creates becomes MainForm, which Run shows (ShowMainForm) and message
// boxes are owned by when no window is active. The forms call Terminate
// when the main form closes, and enter themselves in Screen's list.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

#include "vcl/Exception.h"
#include "vcl/TComponent.h"
#include "vcl/TMessage.h"
#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"
#include "win/user.h"

namespace vcl {

class TForm;  // the forms

using THelpContext = int;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;
// Command is HELP_CONTEXT (1) for HelpContext; answers whether help was
// shown; CallHelp false keeps the help viewer from being asked.
using THelpEvent = std::function<bool(WORD Command, intptr_t Data, bool& CallHelp)>;

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Makes the application's window; the program calls it first.
  void Initialize();

  // Makes a T owned by the application and sets Reference to it (already
  // while T's constructor runs, as the program's globals are used that
  // way). The first form made so becomes MainForm. When the constructor
  // throws, Reference is null again and the exception goes on.
  template <class T>
  void CreateForm(T*& Reference);

  // Shows the main form (when ShowMainForm) and handles messages until
  // Terminate; an exception that leaves a message handler goes to
  // HandleException and the loop goes on.
  void Run();
  void HandleMessage();
  // Handles every message that is waiting, then returns.
  void ProcessMessages();
  // Ends Run: posts WM_QUIT to the main thread. Terminated turns true when
  // the loop takes it.
  void Terminate();
  bool Terminated() const { return terminated_; }

  TForm* MainForm() const { return mainForm_; }
  bool ShowMainForm = true;

  // The application's hidden window, made on the main thread at first use.
  HWND Handle();
  bool HandleAllocated() const;

  // The program's file name without folder and extension unless set.
  UnicodeString Title() const;
  void SetTitle(const UnicodeString& Value);
  // The full path of the program.
  UnicodeString ExeName() const;

  UnicodeString Hint() const { return hint_; }
  // A new text goes to OnHint.
  void SetHint(const UnicodeString& Value);

  int ActionUpdateDelay = 0;

  UnicodeString HelpFile;
  // Asks OnHelp, then (unless it said no) the help viewer with HelpFile.
  // False when no help was shown, among others without a help file or
  // without a viewer.
  bool HelpContext(THelpContext Context);
  // The program's help viewer; there is none on this platform by default.
  std::function<bool(const UnicodeString& File, THelpContext Context)> HelpViewer;

  // MessageBoxW owned by the active window of the main thread, else by the
  // main form.
  int MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags = MB_OK);
  // The main form to the front, minimised, restored.
  void BringToFront();
  void Minimize();
  void Restore();

  // Called in a catch block: EAbort is dropped, other exceptions go to
  // OnException or, without it, to ShowException.
  void HandleException(TObject* Sender);
  // The standard exception box: the message (with a final '.') under the
  // title, an OK button and the stop icon.
  void ShowException(Exception* E);

  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TExceptionEvent OnException;
  THelpEvent OnHelp;

  // Plug-in points of the later layers, keyed by their object (one entry
  // each; registering again replaces it).
  void RegisterIdleUpdate(TObject* Owner, std::function<void()> Update);
  void UnregisterIdleUpdate(TObject* Owner);
  // A filter answers true when it handled the message.
  void RegisterMessageFilter(TObject* Owner, std::function<bool(MSG& Msg)> Filter);
  void UnregisterMessageFilter(TObject* Owner);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Takes and handles one message; false when the queue was empty.
  bool ProcessMessage(MSG& Msg);
  void Idle(const MSG& Msg);
  // Runs the registered idle updates.
  void DoActionIdle();

private:
  void SetMainForm(TForm* Form, TComponent* Component, std::function<void()> Show, std::function<HWND()> FormHandle);
  HWND MainFormHandle() const;
  void WndProc(TMessage& Message);

  template <class F>
  struct Entry {
    TObject* owner;
    F call;
  };

  HWND handle_ = nullptr;
  bool terminated_ = false;
  TForm* mainForm_ = nullptr;
  TComponent* mainFormComponent_ = nullptr;
  std::function<void()> showMainForm_;
  std::function<HWND()> mainFormHandle_;
  UnicodeString title_;
  bool titleSet_ = false;
  UnicodeString hint_;
  std::vector<Entry<std::function<void()>>> idleUpdates_;
  std::vector<Entry<std::function<bool(MSG&)>>> filters_;
  bool idleUpdateDue_ = true;
  bool idleTimerArmed_ = false;
};

template <class T>
void TApplication::CreateForm(T*& Reference)
{
  static_assert(std::is_base_of_v<TComponent, T>, "CreateForm makes components");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  void* memory = ::operator new(sizeof(T));
  Reference = static_cast<T*>(memory);
  T* instance = nullptr;
  try {
    instance = ::new (memory) T(this);
  } catch (...) {
    Reference = nullptr;
    ::operator delete(memory);
    throw;
  }
  if constexpr (std::is_base_of_v<TForm, T>) {
    if (!mainForm_)
      SetMainForm(
          instance, instance, [instance] { instance->Show(); }, [instance]() -> HWND { return instance->Handle(); });
  }
}

// The program's one application object (a plug-in may swap in its host's
// for the time of a call).
extern TApplication* Application;

}  // namespace vcl
