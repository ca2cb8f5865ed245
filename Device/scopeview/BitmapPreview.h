// The file manager's preview area: a picture or a message, drawn into a
// memory context that the window's paint copies.
#pragma once

#include <afxwin.h>

struct IImage;

class CBitmapPreview : public CDialog {
public:
  CBitmapPreview();

  void Clear();
  void ShowImage(IImage* image);
  void ShowMessage(const CString& text);

protected:
  BOOL OnInitDialog() override;
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  void EnsureMemory(CDC& window, const CRect& client);

  CDC memory_;
  CBitmap memoryBitmap_;
  CBitmap* oldBitmap_ = nullptr;
  CSize memorySize_{0, 0};
  CFont font_;
};
