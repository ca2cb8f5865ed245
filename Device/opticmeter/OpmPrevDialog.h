// The small preview pane of the result file browser: a prepared picture
// copied into the rectangle its owner sets, otherwise an empty frame.
#pragma once

#include <afxwin.h>

class COpmPrevDialog : public CStatic {
public:
  explicit COpmPrevDialog(CWnd* parent) : owner(parent) {}

  CFont font;
  CBitmap bitmap;
  CDC memoryDc;
  CRect destination;

protected:
  void PreSubclassWindow() override;
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  CWnd* owner;
};
