/*
 * Wraps GDI bitmap calls in an object: the loading and creating methods pass a new handle to
 * Attach and return its result, and the others work on the handle held.
 */
#include "mfc/CBitmap.h"

#include "GdiHandleMap.h"
#include "mfc/AfxResource.h"
#include "mfc/CDC.h"
#include "win/rsrc.h"

IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)

CBitmap* CBitmap::FromHandle(HBITMAP h) { return mfc::detail::GdiFromHandle<CBitmap>(h, RUNTIME_CLASS(CBitmap)); }

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }

// The bitmap comes from the module set as resource handle, or the instance handle if none is set.
BOOL CBitmap::LoadBitmap(LPCTSTR name) { return Attach(::LoadBitmapW(AfxGetResourceHandle(), name)); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bitmap)
{
  // Checked here because the fields are read below; bmType and bmWidthBytes are not used.
  if (bitmap == nullptr)
    return FALSE;
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
  // A null dc is passed on as a null device context.
  return Attach(::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }

CSize CBitmap::GetBitmapDimension() const
{
  // Stays 0 by 0 when no bitmap is attached.
  SIZE s{0, 0};
  if (m_hObject != nullptr)
    ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &s);
  return CSize(s);
}

DWORD CBitmap::GetBitmapBits(DWORD count, LPVOID bits) const
{
  // Without a bitmap, no bytes are copied and the count is 0.
  if (m_hObject == nullptr)
    return 0;
  return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(count), bits));
}

DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits)
{
  if (m_hObject == nullptr)
    return 0;
  return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), count, bits));
}
