// A push button that repeats its command while the stylus is held on it.
#pragma once

#include <afxwin.h>

#include "devui/AutoRepeat.h"

class CAutoButton : public CButton {
  DECLARE_DYNAMIC(CAutoButton)
public:
  CAutoButton() : repeat(*this, true) {}
  AutoRepeat repeat;

protected:
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// A static control with the same repeat; it does not watch the cursor.
class CAutoStatic : public CStatic {
  DECLARE_DYNAMIC(CAutoStatic)
public:
  CAutoStatic() : repeat(*this, false) {}
  AutoRepeat repeat;

protected:
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
