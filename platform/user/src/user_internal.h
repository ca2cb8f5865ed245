// State of the window system shared by its API families: classes, the
// window tree, thread queues, timers, hooks, input state.
//
// Locking: one recursive mutex (WindowLock) guards classes, windows, timers,
// hooks and the input state; each queue has its own mutex. No window
// procedure, hook or timer procedure is ever called with either held.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/user.h"

namespace win::user::detail {

std::recursive_mutex& WindowLock();
using Guard = std::lock_guard<std::recursive_mutex>;

// Case-folded key of class names, property names and registered messages.
std::u16string FoldName(std::u16string_view name);
std::u16string ToU16(LPCSTR text);  // ANSI code page
std::string ToAnsi(std::u16string_view text);
// A class or property name given as a string or as an atom (MAKEINTATOM).
bool IsAtomName(LPCWSTR name);

struct WindowClass {
  std::u16string name;  // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  bool ansi = false;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;
  std::vector<uint8_t> extra;
  bool system = false;  // registered by RegisterSystemClasses: found from every module
  int windows = 0;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD thread = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  HINSTANCE instance = nullptr;
  UINT_PTR id = 0;  // the hMenu of a child
  HMENU menu = nullptr;
  LONG_PTR userData = 0;
  WNDPROC proc = nullptr;
  bool ansi = false;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  RECT rect{};                 // window rectangle in the parent's client coordinates
  RECT client{};               // client rectangle relative to the window's top-left
  std::vector<uint8_t> extra;
  // Frees a standard control's state when the window goes with its thread,
  // which sends no WM_NCDESTROY.
  void (*releaseState)(HWND) = nullptr;
  std::vector<std::pair<std::u16string, HANDLE>> props;  // folded name
  HICON icons[2] = {nullptr, nullptr};

  // The shape of SetWindowRgn (window coordinates; null: the rectangle).
  HRGN shape = nullptr;
  // The backing bitmap, the size of the window rectangle.
  HBITMAP backing = nullptr;
  int backingWidth = 0;
  int backingHeight = 0;

  // Painting state; the update region is kept as its bounding box (client
  // coordinates).
  bool hasUpdate = false;
  RECT update{};
  bool erase = false;
  bool ncPaint = false;
  // A child window's caption looks active after WM_NCACTIVATE(TRUE) (MDI
  // children); top-level windows follow the active window.
  bool ncActive = false;
  bool internalPaint = false;
  bool redraw = true;

  RECT normalRect{};  // before minimising or maximising
  bool created = false;
  bool destroying = false;
  bool destroyed = false;
};

using WindowPtr = std::shared_ptr<Window>;

// The window of a handle (null for unknown or destroyed handles).
WindowPtr Find(HWND hwnd);
// The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
WindowPtr FindOrFail(HWND hwnd);
HWND Desktop();
bool IsDesktop(HWND hwnd);
// Every window of the process in creation order (holding WindowLock).
std::vector<WindowPtr> AllWindows();

// Screen coordinates of a window's top-left corner and of its client area's.
POINT WindowOrigin(const Window& w);
POINT ClientOrigin(const Window& w);
// The root (top-level) window of a window; the window itself when top-level.
HWND RootOf(HWND hwnd);
bool IsTopLevel(const Window& w);
// True when `ancestor` is a parent, grand-parent ... of `hwnd`.
bool IsDescendant(HWND ancestor, HWND hwnd);

// True when a screen point lies in the window's shape (SetWindowRgn; a
// window without one: everywhere).
bool InShape(const Window& w, POINT screen);

// Non-client metrics
RECT FrameInsets(DWORD style, DWORD exStyle);

// ----------------------------------------------------------------- classes
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance);
void EnsureSystemClasses();

// ---------------------------------------------------------- window procs
// Calls a procedure in the form it expects (converting text messages for
// narrow procedures).
LRESULT CallProc(WNDPROC proc, bool ansi, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsAnsiProc(WNDPROC proc);
void MarkAnsiProc(WNDPROC proc);
// A-form parameters to W form and back, for SendMessageA and DefWindowProcA.
using WideCall = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
LRESULT CallWideWithAnsiParams(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const WideCall& wide);
// A WM_CHAR unit between UTF-16 and the ANSI code page.
WPARAM CharToAnsi(WPARAM unit);
WPARAM CharFromAnsi(WPARAM byte);

// ----------------------------------------------------------------- queues
struct ThreadQueue;

struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  bool noWait = false;  // SendNotifyMessage, SendMessageCallback, timed-out sends
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
  std::shared_ptr<ThreadQueue> sender;  // null for sends from outside (another process)
};

// Input waiting for the thread's windows (routed to the thread when
// injected; the receiving window is chosen when retrieved).
struct RawInput {
  bool mouse = false;
  WORD buttons = 0;  // MK_* at the time of a mouse event
  UINT message = 0;  // WM_KEYDOWN, WM_SYSKEYUP ..., WM_MOUSEMOVE, WM_LBUTTONDOWN ...
  BYTE vk = 0;
  WORD scan = 0;
  DWORD keyFlags = 0;  // HIWORD of the key lParam
  int wheel = 0;
  POINT pt{};
  DWORD time = 0;
};

struct ThreadQueue {
  DWORD thread = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<RawInput> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  // Answers to SendMessageCallback, whose callbacks run on this thread.
  std::deque<std::shared_ptr<SentMessage>> replies;
  uint64_t generation = 0;  // counts changes, so that waits miss none
  // The thread is blocked waiting for messages (nothing was there).
  bool waiting = false;
  // The wait is filtered (a window or a message range): what does not match
  // waits for a later loop, so it does not keep the thread busy.
  bool waitingFiltered = false;
  uint64_t waitingGeneration = 0;
  // Whether the thread's last wait was filtered (an own modal loop): kept
  // between its waits, which end every few milliseconds.
  bool lastWaitFiltered = false;
  // Counts the times the thread went from its waits to run code (a message,
  // a sent message, a return to its caller): two idle looks with the same
  // count saw a thread that stood still in between.
  uint64_t runs = 0;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  // Sent messages being processed now, innermost last.
  std::vector<std::shared_ptr<SentMessage>> receiving;
  MSG last{};
  // Caret
  HWND caretWindow = nullptr;
  RECT caretRect{};
  int caretHide = 1;
  // Last button press, for double clicks.
  HWND lastDownWindow = nullptr;
  UINT lastDownMessage = 0;
  DWORD lastDownTime = 0;
  POINT lastDownPt{};
  bool lastWasDouble = false;

  // Records a change (with mutex held) and wakes the waiting thread.
  void Touch()
  {
    ++generation;
    changed.notify_all();
  }
};

using QueuePtr = std::shared_ptr<ThreadQueue>;

// The calling thread's queue, made on first use.
QueuePtr CurrentQueue();
// The queue of a thread, null when it has none.
QueuePtr QueueOf(DWORD thread);
// Wakes the queue of a thread so that it looks at paint and timers again.
void WakeThread(DWORD thread);
void WakeAll();

// Sends to a window in its thread: directly on the same thread, through
// the target's queue otherwise. timeout INFINITE waits for ever.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout = INFINITE, bool* timedOut = nullptr);
// Calls the window's procedure (with the WH_CALLWNDPROC hooks) on the
// calling thread.
LRESULT CallWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromOtherThread);
// Serves the sent messages waiting for the calling thread; true when any ran.
bool ServeSent(ThreadQueue& q);
// Pumps the presenter when it runs on the calling thread.
void PumpPresenter();
// Starts the presenter on the main thread when the environment asks for it.
void MaybeStartPresenter();
// Called when a thread ends: its windows go (without messages), its sends
// are answered with 0.
void ThreadEnded(DWORD thread);
// The threads that own windows, in a stable order.
std::vector<DWORD> WindowThreads();
// True while every thread with windows waits for messages with none ready
// (no posted, sent or input message, no paint, no due timer); false while
// the process has no windows. `stamp` gets those threads and their run
// counts: equal stamps of two idle looks mean nothing ran in between.
bool ProcessIdle(std::string* stamp = nullptr);
// The stamp of ProcessIdle whether or not the process is idle: equal stamps
// mean no thread with windows ran anything in between.
std::string ProcessRuns();
// While one is held, a thread that leaves its wait to run a message (or a
// sent one) waits first: a settled picture is taken of a program that does
// not move, however long the composition takes on a loaded machine. The
// holding thread itself is not held.
class RunHold {
public:
  RunHold();
  ~RunHold();
  RunHold(const RunHold&) = delete;
  RunHold& operator=(const RunHold&) = delete;
};
// Paints begun or ended so far in the process (paint.cpp); `underWay` tells
// whether one has begun and not ended.
uint64_t PaintEvents(bool* underWay);
// Milliseconds until the next timer of any thread (INFINITE: none). A timer
// already due on a thread in a filtered loop does not count: the loop does
// not take it (a menu column's loop under a dialog whose timer fell due),
// so time must pass on to the next one.
DWORD NextTimerOfProcess();
// Starts the controller connection when winrun started this program
// (runner/RunControl.cpp); once, from the first thread queue.
void MaybeStartRunControl();

// ----------------------------------------------------------------- timers
struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  DWORD thread = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;
};
// A due timer of the thread matching the filter, as WM_TIMER; with remove
// the timer's next time is set.
bool TakeTimer(DWORD thread, HWND filter, MSG* msg, bool remove);
// Milliseconds until the thread's next timer (INFINITE: none); with
// futureOnly a timer already due counts for nothing.
DWORD NextTimerIn(DWORD thread, bool futureOnly = false);
void KillWindowTimers(HWND hwnd);
void KillThreadTimers(DWORD thread);

// ------------------------------------------------------------------ hooks
// Runs the hooks of a kind for the calling thread; the first's answer.
bool HasHooks(int idHook);
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
void RemoveThreadHooks(DWORD thread);

// -------------------------------------------------------------- painting
// A window needing WM_PAINT on the thread, matching the filter.
HWND FindPaintWindow(DWORD thread, HWND filter);
void InvalidateWhole(Window& w, bool erase, bool frame);
void ResizeBacking(Window& w);
void FreeBacking(Window& w);
// The client area of a window on the screen is shown nowhere else; gdi
// regions for DCs.
HDC MakeWindowDC(HWND hwnd, bool wholeWindow, HRGN clip);
void ForgetWindowDCs(HWND hwnd);

// ------------------------------------------------------------------ input
struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  POINT cursor{0, 0};
  HCURSOR currentCursor = nullptr;
  int cursorCount = 0;
  BYTE asyncKeys[256] = {};
  BYTE syncKeys[256] = {};
  UINT doubleClickTime = 500;
  bool buttonsSwapped = false;
};
InputState& Input();  // guarded by WindowLock
// The window a key or mouse message goes to, as it is retrieved; false to
// drop it. Fills the message.
bool DeliverInput(ThreadQueue& q, const RawInput& raw, MSG* msg, bool remove);
// Adjusts focus, active window and capture for a window that is hidden or
// destroyed (with its descendants).
void WindowGoing(HWND hwnd, bool destroyed);
// The same without messages, for windows of a thread that ended.
void WindowGoingSilently(HWND hwnd);
// The window under a screen point as mouse input sees it (WM_NCHITTEST
// asked of the calling thread's windows only); hit gets the hit-test code.
HWND WindowAt(POINT pt, LRESULT* hit);
void ActivateOther(HWND going);
// Raises a top-level window and its owned windows to the top of its band.
void RaiseTopLevel(HWND hwnd);
// Z-order helpers (holding WindowLock)
void Unlink(Window& w);
void LinkAt(Window& parent, Window& w, HWND insertAfter);

// ----------------------------------------------------------------- screen
void EnsureScreen();
// Cross-process windows (remote.cpp)
bool IsRemote(HWND hwnd);
void PublishWindows();
std::vector<HWND> RemoteTopLevels();
LRESULT SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* ok);
bool RemoteInfo(HWND hwnd, std::u16string* className, std::u16string* title);

// Messages of the window system to itself
DWORD Now();

}  // namespace win::user::detail
