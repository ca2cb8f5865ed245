// The live view: the document's current picture stretched into the control
// and the verdict word over it.
#pragma once

#include <afxwin.h>

class CBitmapDocument;

class CStaticBitmapCtrl : public CStatic {
public:
  explicit CStaticBitmapCtrl(CBitmapDocument& document);
  ~CStaticBitmapCtrl() override;

  // The word and colour of a verdict; an empty text for none.
  static CString VerdictText(uint32_t verdict, COLORREF& colour);
  // The rectangle the picture is stretched into for a client rectangle.
  static CRect ImageRect(const CRect& client);

protected:
  void OnPaint();
  LRESULT OnDrawNow(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

private:
  void Draw(CDC& target);

  CFont verdictFont_;
  CBitmapDocument* document_;
};
