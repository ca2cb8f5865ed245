// The repeat of a held control (CAutoButton, CAutoStatic): after the delay
// one WM_COMMAND to the parent, then one per interval, from a worker thread
// started for each press at the highest priority. The user-interface thread
// owns the press lock while the stylus is down; releasing it wakes the
// worker at once.
#pragma once

#include <afxmt.h>
#include <afxwin.h>

#include <atomic>
#include <cstdint>

class AutoRepeat {
public:
  // With `checkCursor`, the repeat ends once the cursor leaves the control.
  AutoRepeat(CWnd& control, bool checkCursor) : control_(control), checkCursor_(checkCursor) {}
  // Ends a press still running and waits for its worker.
  ~AutoRepeat();
  AutoRepeat(const AutoRepeat&) = delete;
  AutoRepeat& operator=(const AutoRepeat&) = delete;

  void Press();
  void Release();
  bool IsPressed() const { return pressed.load(); }
  uint32_t RepeatCount() const { return repeatCount.load(); }

  uint32_t delay = 500;
  uint32_t interval = 50;

private:
  static DWORD WINAPI Thread(LPVOID self);
  DWORD Run();
  static bool IsCursorInside(HWND control);
  // Waits for the previous worker, answering what it sends meanwhile.
  void JoinWorker();

  CWnd& control_;
  const bool checkCursor_;
  std::atomic<bool> pressed{false};
  std::atomic<uint32_t> repeatCount{0};
  CMutex pressLock;
  HANDLE worker_ = nullptr;
  // The process clock at the press (set before the worker starts).
  uint64_t pressedAtMs_ = 0;
  // Whether the user-interface thread holds pressLock (touched only there).
  bool ownsLock_ = false;
};
