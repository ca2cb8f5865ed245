// An image list (owned: destroyed with the object unless detached).
#pragma once

#include <commctrl.h>

#include "mfc/CObject.h"
#include "mfc/CPoint.h"
#include "mfc/CSize.h"
#include "win/gdi.h"

class CBitmap;
class CDC;

class CImageList : public CObject {
  DECLARE_DYNCREATE(CImageList)

public:
  CImageList() = default;
  ~CImageList() override;

  HIMAGELIST m_hImageList = nullptr;

  operator HIMAGELIST() const { return m_hImageList; }
  // Callers ask it of null objects too (null then).
  HIMAGELIST GetSafeHandle() const
  {
    const CImageList* self = this;
    asm("" : "+r"(self));  // keeps the null test the compiler would drop
    return self != nullptr ? self->m_hImageList : nullptr;
  }
  // The object that owns h, else a temporary wrapper (see AfxTempMaps.h).
  static CImageList* FromHandle(HIMAGELIST h);

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Images of width cx cut from the bitmap resource (AfxGetResourceHandle);
  // mask CLR_NONE: no mask.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Create(LPCTSTR bitmapName, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST h);
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  int GetImageCount() const;
  BOOL SetImageCount(UINT count);
  // Index of the first image added, -1 on failure.
  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(CBitmap* bitmap, COLORREF mask);
  int Add(HICON icon);
  BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
  int Replace(int index, HICON icon);
  BOOL Remove(int index);
  BOOL Draw(CDC* dc, int index, POINT p, UINT style);
  BOOL DrawEx(CDC* dc, int index, POINT p, SIZE size, COLORREF background, COLORREF foreground, UINT style);
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  BOOL GetImageInfo(int index, IMAGEINFO* info) const;
  // A new icon of the image (the caller destroys it).
  HICON ExtractIcon(int index);
};
