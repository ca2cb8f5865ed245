// Redrawing switched back on for one window when the guard ends, so that a
// list filled with redrawing off is painted again.
#pragma once

#include <afxwin.h>

class RedrawGuard {
public:
  explicit RedrawGuard(CWnd& window) : window_(window) {}
  ~RedrawGuard()
  {
    if (window_.m_hWnd != nullptr)
      window_.SendMessage(WM_SETREDRAW, TRUE, 0);
  }
  RedrawGuard(const RedrawGuard&) = delete;
  RedrawGuard& operator=(const RedrawGuard&) = delete;

private:
  CWnd& window_;
};
