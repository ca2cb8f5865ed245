// The frame of winrun's own test programs: their window classes and their
// message loop.
#pragma once

#include "win/user.h"

namespace fixture {

inline void RegisterWindowClass(const char16_t* name, WNDPROC proc)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// The main window, 300×120 at the screen's corner, with its line of text
// (a static control) that a script reads; the line is returned.
inline HWND MakeMainWindow(const char16_t* className, const char16_t* caption, DWORD style, int textId, HWND* window)
{
  *window = CreateWindowExW(0, className, caption, WS_OVERLAPPEDWINDOW | style, 0, 0, 300, 120, nullptr, nullptr,
                            nullptr, nullptr);
  if (!*window)
    return nullptr;
  return CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 4, 4, 280, 20, *window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(textId)), nullptr, nullptr);
}

// Until WM_QUIT; the program's exit code.
inline int RunMessageLoop()
{
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

}  // namespace fixture
