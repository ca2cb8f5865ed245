/*
 * Creates GDI pens and attaches them to the object, returning the result of Attach. FromHandle
 * finds or makes a wrapper for an existing pen, and GetLogPen reads its settings back.
 */
#include "mfc/CPen.h"

#include "GdiHandleMap.h"

IMPLEMENT_DYNCREATE(CPen, CGdiObject)

CPen::CPen(int penStyle, int width, COLORREF color) { CreatePen(penStyle, width, color); }

CPen* CPen::FromHandle(HPEN h) { return mfc::detail::GdiFromHandle<CPen>(h, RUNTIME_CLASS(CPen)); }

BOOL CPen::CreatePen(int penStyle, int width, COLORREF color) { return Attach(::CreatePen(penStyle, width, color)); }

BOOL CPen::CreatePenIndirect(const LOGPEN* logPen) { return Attach(::CreatePenIndirect(logPen)); }

int CPen::GetLogPen(LOGPEN* logPen) const { return GetObject(sizeof(LOGPEN), logPen); }
