// The DC of one WM_PAINT: BeginPaint on construction, EndPaint on
// destruction.
#pragma once

#include "mfc/CDC.h"
#include "win/user.h"

class CWnd;

class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)

public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

protected:
  HWND m_hWnd;
};
