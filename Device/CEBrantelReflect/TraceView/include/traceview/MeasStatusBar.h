// The strip that shows a measurement's progress: a progress bar on the left
// and a short text on the right. The trace view drives it.
#pragma once

#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include "devui/BrantelLayouter.h"

class CMeasStatusBar : public CDialogBar {
  DECLARE_DYNAMIC(CMeasStatusBar)
public:
  explicit CMeasStatusBar(CWnd* parent) : parent(parent) {}

  // Binds the progress control and lays the children out at the bar's size.
  BOOL Init();
  CProgressCtrl& Progress() { return progress; }
  CFont& TextFont() { return font; }
  BrantelLayouter& Layouter() { return layouter; }

private:
  CWnd* parent;
  CProgressCtrl progress;
  CFont font;
  BrantelLayouter layouter;
};
