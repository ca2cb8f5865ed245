// A font.
#pragma once

#include "mfc/CGdiObject.h"

class CDC;

class CFont : public CGdiObject {
  DECLARE_DYNCREATE(CFont)

public:
  CFont() = default;

  static CFont* FromHandle(HFONT h);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }

  BOOL CreateFontIndirect(const LOGFONT* logFont);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR faceName);
  // pointSize in tenths of a point, for the given DC (the screen when none).
  BOOL CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) const;
};
