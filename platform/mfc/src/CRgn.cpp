/*
 * Wraps GDI regions and checks for a missing handle before working on one. Such calls return
 * ERROR, FALSE or do nothing instead of reaching GDI.
 */
#include "mfc/CRgn.h"

#include "GdiHandleMap.h"

IMPLEMENT_DYNCREATE(CRgn, CGdiObject)

CRgn* CRgn::FromHandle(HRGN h) { return mfc::detail::GdiFromHandle<CRgn>(h, RUNTIME_CLASS(CRgn)); }

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }

// This object receives the result and must already own a region, even an empty one; the call
// doesn't create it. b may be null for RGN_COPY, which is how CopyRgn uses it. The return value
// tells the kind of region produced, with ERROR for failure.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
  if (m_hObject == nullptr || a == nullptr)
    return ERROR;
  return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(a->m_hObject),
                      b != nullptr ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
}

int CRgn::CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }

int CRgn::OffsetRgn(int x, int y)
{
  return m_hObject == nullptr ? ERROR : ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y);
}

int CRgn::GetRgnBox(LPRECT rect) const
{
  return m_hObject == nullptr ? ERROR : ::GetRgnBox(static_cast<HRGN>(m_hObject), rect);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
  return m_hObject != nullptr && ::PtInRegion(static_cast<HRGN>(m_hObject), x, y);
}

void CRgn::SetRectRgn(int x1, int y1, int x2, int y2)
{
  if (m_hObject != nullptr)
    ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2);
}

void CRgn::SetRectRgn(LPCRECT rect) { SetRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
