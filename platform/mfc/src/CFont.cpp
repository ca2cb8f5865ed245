/*
 * Creates GDI fonts and hands each new handle to Attach, which takes ownership and refuses a null
 * handle, so a failed GDI call comes back as FALSE.
 */
#include "mfc/CFont.h"

#include "GdiHandleMap.h"
#include "mfc/CDC.h"

IMPLEMENT_DYNCREATE(CFont, CGdiObject)

CFont* CFont::FromHandle(HFONT h) { return mfc::detail::GdiFromHandle<CFont>(h, RUNTIME_CLASS(CFont)); }

// To reuse an object that already holds a font, call DeleteObject first, as Attach refuses a
// second handle.
BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) { return Attach(::CreateFontIndirectW(logFont)); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR faceName)
{
  // A negative height asks for a character height, a positive one for a cell height, which
  // includes the internal leading.
  return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc)
{
  return Attach(::CreatePointFont(pointSize, faceName, dc != nullptr ? dc->m_hDC : nullptr));
}

int CFont::GetLogFont(LOGFONT* logFont) const { return GetObject(sizeof(LOGFONT), logFont); }
