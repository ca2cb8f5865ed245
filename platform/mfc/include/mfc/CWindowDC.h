// A DC of a whole window, non-client area included, released on
// destruction.
#pragma once

#include "mfc/CDC.h"
#include "win/user.h"

class CWnd;

class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)

public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

protected:
  HWND m_hWnd;
};
