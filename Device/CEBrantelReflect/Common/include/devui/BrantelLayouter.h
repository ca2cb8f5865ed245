// One layout helper bound to one target window, with the operations the
// dialogs use: fit to the screen, move to a rectangle, lay out again.
#pragma once

#include <afxwin.h>

#include "devui/LayoutHelper.h"

class BrantelLayouter {
public:
  // Reference size: the target's current client size.
  void Init(CWnd* targetWnd);
  void Init(CWnd* targetWnd, CSize referenceSize);
  void AddControl(CWnd& control, const LayoutOptions& options);
  void AddAllChildren();
  void FitToScreen();
  void SetRect(const CRect& rect);
  void Relayout();
  bool IsInited() const { return inited_; }

  CLayoutHelper layoutHelper;

private:
  CWnd* targetWnd_ = nullptr;
  bool inited_ = false;
};
