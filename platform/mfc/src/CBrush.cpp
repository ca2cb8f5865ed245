/*
 * Creates GDI brushes of several kinds and hands each new handle to Attach, whose result tells the
 * caller whether it worked.
 */
#include "mfc/CBrush.h"

#include "GdiHandleMap.h"
#include "mfc/CBitmap.h"
#include "win/user.h"

IMPLEMENT_DYNCREATE(CBrush, CGdiObject)

CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }

// A constructor cannot report failure, and a null bitmap creates no brush.
CBrush::CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }

CBrush* CBrush::FromHandle(HBRUSH h) { return mfc::detail::GdiFromHandle<CBrush>(h, RUNTIME_CLASS(CBrush)); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush) { return Attach(::CreateBrushIndirect(logBrush)); }

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
  if (bitmap == nullptr)
    return FALSE;
  return Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject)));
}

// The colour is read once, so a later change of the system colours does not reach this brush.
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }

int CBrush::GetLogBrush(LOGBRUSH* logBrush) const { return GetObject(sizeof(LOGBRUSH), logBrush); }
