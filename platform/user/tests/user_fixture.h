// Shared helpers of the window system's tests: a window class that records
// the messages its windows get, per-window handlers, and pumping.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win/handle.h"
#include "win/thread.h"
#include "win/timeapi.h"
#include "win/user.h"
#include "win/user/Screen.h"

namespace usertest {

// One received message with its raw parameters. An lParam that points to a structure is usually
// valid only while the message is handled, so compare it as a value and do not follow it later.
struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

// Guards both the log and the handlers, since windows of several threads may record at once. It is
// not recursive, so code that holds it must not send messages to recording windows or call the
// helpers that lock it.
inline std::mutex& LogLock()
{
  static std::mutex m;
  return m;
}

// Returns the shared list itself, without locking. The caller holds LogLock() for as long as it
// uses the reference.
inline std::vector<Logged>& Log()
{
  static std::vector<Logged> log;
  return log;
}

inline std::map<HWND, Handler>& Handlers()
{
  static std::map<HWND, Handler> h;
  return h;
}

inline void ClearLog()
{
  std::lock_guard g(LogLock());
  Log().clear();
}

// Records the message, then gives the window's handler the first chance. A handler that returns
// true decides the result and ends the handling, and one that returns false lets the default
// procedure run. It is copied under the lock but called after the release, because it may send
// messages or clear the log, which would lock again.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  Handler handler;
  {
    std::lock_guard g(LogLock());
    Log().push_back(Logged{hwnd, msg, wParam, lParam});
    auto it = Handlers().find(hwnd);
    if (it != Handlers().end())
      handler = it->second;
  }
  LRESULT result = 0;
  if (handler && handler(hwnd, msg, wParam, lParam, result))
    return result;
  // Handles can be used again, so the entry is dropped with the window's last message and a later
  // window does not inherit the handler.
  if (msg == WM_NCDESTROY) {
    std::lock_guard g(LogLock());
    Handlers().erase(hwnd);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline const WCHAR* kClass = u"UserTestWindow";

inline void RegisterTestClass(UINT style = CS_DBLCLKS, int wndExtra = 16)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = wndExtra;
  // A system colour stands for a brush as its index plus one, because index 0 would otherwise look
  // like no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);  // once per process; later calls fail harmlessly
}

// The rectangle holds edges, in screen coordinates, while CreateWindowExW wants a size: the
// default {10, 10, 210, 160} makes a window of 200 by 150.
inline HWND MakeTop(const WCHAR* title = u"top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                    RECT r = {10, 10, 210, 160}, HWND owner = nullptr)
{
  return CreateWindowExW(0, kClass, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                         nullptr, nullptr);
}

// For a child window the menu parameter carries the control id, which is why the number is cast to
// HMENU. The rectangle is relative to the parent's client area.
inline HWND MakeChild(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0)
{
  return CreateWindowExW(exStyle, kClass, u"child", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

inline void SetHandler(HWND hwnd, Handler h)
{
  std::lock_guard g(LogLock());
  Handlers()[hwnd] = std::move(h);
}

// Handles what is already queued, without waiting, and returns the number of dispatched messages.
// WM_QUIT ends the loop and is not counted.
inline int Pump()
{
  int n = 0;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT)
      break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

// The messages of one window (or all with null), in order, filtered.
inline std::vector<UINT> Messages(HWND hwnd, std::initializer_list<UINT> only = {})
{
  std::lock_guard g(LogLock());
  std::vector<UINT> out;
  for (auto& l : Log()) {
    if (hwnd && l.hwnd != hwnd)
      continue;
    if (only.size() && std::find(only.begin(), only.end(), l.msg) == only.end())
      continue;
    out.push_back(l.msg);
  }
  return out;
}

inline std::vector<Logged> Entries(UINT msg)
{
  std::lock_guard g(LogLock());
  std::vector<Logged> out;
  for (auto& l : Log())
    if (l.msg == msg)
      out.push_back(l);
  return out;
}

// Every test starts without windows of its thread and with an empty log.
class UserTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Test programs run side by side on one machine: keep each one's
    // top-level windows to itself.
    win::user::SetCrossProcessWindows(false);
    RegisterTestClass();
    ClearLog();
  }
  // The windows are collected first and destroyed afterwards, so the enumeration does not run over
  // a changing list. Handlers stay until the queue is pumped, because late messages may still need
  // them. The log is cleared last, since destruction itself records messages.
  void TearDown() override
  {
    std::vector<HWND> tops;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops)
      DestroyWindow(h);
    ReleaseCapture();
    Pump();
    {
      std::lock_guard g(LogLock());
      Handlers().clear();
    }
    ClearLog();
  }
};

}  // namespace usertest
