// The tree of the trace list: the selected item stays highlighted without
// the focus, and Left steps a long item text back into view.
#pragma once

#include <afxcmn.h>

class CTraceListTreeCtrl : public CTreeCtrl {
  DECLARE_DYNAMIC(CTraceListTreeCtrl)
public:
  void StepScrollLeft();

protected:
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

// Where a left step scrolls from position in [minimum, maximum] with a
// client width: to the far right from the start, else a quarter back.
int StepScrollLeftTarget(int position, int minimum, int maximum, int clientWidth);
