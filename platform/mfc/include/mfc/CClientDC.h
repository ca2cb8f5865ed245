// A DC of a window's client area (of the screen for no window), released
// on destruction.
#pragma once

#include "mfc/CDC.h"
#include "win/user.h"

class CWnd;

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)

public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

protected:
  HWND m_hWnd;
};
