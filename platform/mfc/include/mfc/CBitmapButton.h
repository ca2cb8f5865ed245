// An owner-drawn button that shows one of up to four bitmaps of the
// resource module: normal, pressed, focused and disabled (the normal one
// stands in for those not given).
#pragma once

#include "mfc/CBitmap.h"
#include "mfc/CButton.h"

class CBitmapButton : public CButton {
  DECLARE_DYNAMIC(CBitmapButton)

public:
  CBitmapButton() = default;

  CBitmap m_bitmap;
  CBitmap m_bitmapSel;
  CBitmap m_bitmapFocus;
  CBitmap m_bitmapDisabled;

  // Replaces the pictures; FALSE when one given could not be loaded (the
  // normal picture must be).
  BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                   UINT nIDBitmapResourceDisabled = 0);
  BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = nullptr,
                   LPCTSTR lpszBitmapResourceFocus = nullptr, LPCTSTR lpszBitmapResourceDisabled = nullptr);
  // Binds the dialog's button nID and loads the pictures named after its
  // text with "U", "D", "F" and "X" appended, then sizes it to them.
  BOOL AutoLoad(UINT nID, CWnd* pParent);
  // The button takes the normal picture's size.
  void SizeToContent();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};
