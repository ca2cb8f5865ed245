// Per-thread state of the class library: the thread's CWinThread, the
// message being handled, window creation hooking, temporary objects and
// the guard against offering a declined notification twice.
#pragma once

#include <map>
#include <memory>

#include "win/user.h"

class CWnd;
class CWinThread;

struct AfxDeclinedReflection {
  HWND child = nullptr;
  UINT message = 0;  // the window system's reflected (OCM_*) message
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct AfxThreadState {
  CWinThread* currentThread = nullptr;
  MSG lastSentMsg{};  // the message WindowProc is handling
  MSG msgCur{};       // the message the thread's loop retrieved
  CWnd* wndInit = nullptr;
  HHOOK createHook = nullptr;
  std::map<HWND, std::unique_ptr<CWnd>> tempWindows;
  std::map<std::pair<HWND, const void*>, std::unique_ptr<CWnd>> typedTempWindows;
  AfxDeclinedReflection declined;
  int tempLock = 0;
};

AfxThreadState& AfxGetThreadState();
