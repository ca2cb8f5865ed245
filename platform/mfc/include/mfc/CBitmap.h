// A bitmap: loaded from the current resource module, or made.
#pragma once

#include "mfc/CGdiObject.h"
#include "mfc/CSize.h"

// Puts a typed bitmap interface over the handle kept in CGdiObject, with calls to load, create and
// read bitmaps. CDC is needed only as a pointer parameter, so a forward declaration is enough.
class CDC;

class CBitmap : public CGdiObject {
  DECLARE_DYNCREATE(CBitmap)

public:
  CBitmap() = default;

  static CBitmap* FromHandle(HBITMAP h);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

  // From the resource module (AfxGetResourceHandle).
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCTSTR name);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateBitmapIndirect(const BITMAP* bitmap);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const;
  CSize GetBitmapDimension() const;
  // The count is in bytes, not pixels.
  DWORD GetBitmapBits(DWORD count, LPVOID bits) const;
  DWORD SetBitmapBits(DWORD count, const void* bits);
};
