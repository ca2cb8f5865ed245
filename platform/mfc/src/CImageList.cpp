/*
 * Owns a common-controls image list and keeps a permanent map from handle to object in step with
 * it. The Create functions end in Attach, which takes the handle and adds the entry; Detach undoes
 * both, and DeleteImageList goes through it, also from the destructor. The drawing and editing
 * calls pass the handle on to the ImageList functions.
 */
#include "mfc/CImageList.h"

#include "TempHandleMap.h"
#include "mfc/AfxResource.h"
#include "mfc/CBitmap.h"
#include "mfc/CDC.h"
#include "win/rsrc.h"

IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

using ImageListPermanentMap = mfc::detail::PermanentHandleMap<CImageList, HIMAGELIST>;

// Turns a null bitmap pointer into a null handle, which ImageList_Add and ImageList_Replace accept
// as a mask when there is none.
HBITMAP BitmapOf(CBitmap* b) { return b != nullptr ? static_cast<HBITMAP>(b->m_hObject) : nullptr; }

}  // namespace

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandle(HIMAGELIST h)
{
  if (h == nullptr)
    return nullptr;
  // Looked up first, so a handle with an owning object gives back that very object and not a
  // second wrapper.
  if (CImageList* p = ImageListPermanentMap::Instance().Lookup(h))
    return p;
  // The temporary wrapper gets its handle by plain assignment instead of Attach, so the permanent
  // map does not learn of it.
  return mfc::detail::TempHandleMap<CImageList, HIMAGELIST>::Current().Get(
      h, [](CImageList* list, HIMAGELIST handle) { list->m_hImageList = handle; });
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
  return Attach(::ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
  return Create(MAKEINTRESOURCE(bitmapId), cx, grow, mask);
}

BOOL CImageList::Create(LPCTSTR bitmapName, int cx, int grow, COLORREF mask)
{
  // Checked before anything is loaded; cx is a divisor below, so zero must not get through.
  if (m_hImageList != nullptr || cx <= 0)
    return FALSE;
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(bitmapName))
    return FALSE;
  BITMAP info{};
  if (bitmap.GetBitmap(&info) == 0)
    return FALSE;
  UINT flags = ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0);
  // The bitmap is a strip of images cx wide: one of 64 by 16 with cx 16 gives an initial size of 4
  // and a height of 16.
  if (!Create(cx, info.bmHeight, flags, info.bmWidth / cx, grow))
    return FALSE;
  // CLR_NONE means that no colour is transparent, so the strip is added without a mask.
  int first = mask != CLR_NONE ? Add(&bitmap, mask) : Add(&bitmap, static_cast<CBitmap*>(nullptr));
  if (first < 0) {
    // Frees the list made above, so a failed Create leaves the object empty and ready for another
    // try.
    DeleteImageList();
    return FALSE;
  }
  return TRUE;
}

BOOL CImageList::Attach(HIMAGELIST h)
{
  if (h == nullptr || m_hImageList != nullptr)
    return FALSE;
  m_hImageList = h;
  ImageListPermanentMap::Instance().Add(h, this);
  return TRUE;
}

HIMAGELIST CImageList::Detach()
{
  HIMAGELIST h = m_hImageList;
  if (h != nullptr)
    ImageListPermanentMap::Instance().Remove(h, this);
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::DeleteImageList()
{
  if (m_hImageList == nullptr)
    return FALSE;
  return ::ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }

BOOL CImageList::SetImageCount(UINT count) { return ::ImageList_SetImageCount(m_hImageList, count); }

int CImageList::Add(CBitmap* bitmap, CBitmap* mask)
{
  return ::ImageList_Add(m_hImageList, BitmapOf(bitmap), BitmapOf(mask));
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
  return ::ImageList_AddMasked(m_hImageList, BitmapOf(bitmap), mask);
}

// An index of -1 makes ImageList_ReplaceIcon append the icon instead of replacing one.
int CImageList::Add(HICON icon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, icon); }

BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask)
{
  return ::ImageList_Replace(m_hImageList, index, BitmapOf(bitmap), BitmapOf(mask));
}

int CImageList::Replace(int index, HICON icon) { return ::ImageList_ReplaceIcon(m_hImageList, index, icon); }

BOOL CImageList::Remove(int index) { return ::ImageList_Remove(m_hImageList, index); }

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style)
{
  if (dc == nullptr)
    return FALSE;
  return ::ImageList_Draw(m_hImageList, index, dc->m_hDC, p.x, p.y, style);
}

BOOL CImageList::DrawEx(CDC* dc, int index, POINT p, SIZE size, COLORREF background, COLORREF foreground, UINT style)
{
  if (dc == nullptr)
    return FALSE;
  return ::ImageList_DrawEx(m_hImageList, index, dc->m_hDC, p.x, p.y, size.cx, size.cy, background, foreground, style);
}

COLORREF CImageList::SetBkColor(COLORREF color) { return ::ImageList_SetBkColor(m_hImageList, color); }

COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }

BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const
{
  return ::ImageList_GetImageInfo(m_hImageList, index, info);
}

// Each call makes a new icon, which the caller must free with DestroyIcon.
HICON CImageList::ExtractIcon(int index) { return ::ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
