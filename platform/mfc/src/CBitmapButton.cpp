/*
 * An owner-drawn button that shows one of up to four bitmaps, chosen by its state. LoadBitmaps or
 * AutoLoad fills the bitmap members, and DrawItem later picks among them. Only m_bitmap is
 * required, because an empty one of the other three falls back in the end to it. AutoLoad also
 * binds the object to an existing dialog control and fits the window to the picture.
 */
#include "mfc/CBitmapButton.h"

#include "mfc/CDC.h"

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

namespace {

// Takes a resource number or a name. The old bitmap goes first, so a failed load does not leave
// the earlier picture showing.
template <typename Id>
bool LoadOne(CBitmap& bitmap, Id id)
{
  bitmap.DeleteObject();
  return bitmap.LoadBitmap(id) != FALSE;
}

}  // namespace

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel, UINT nIDBitmapResourceFocus,
                                UINT nIDBitmapResourceDisabled)
{
  // Cleared before the main load, so an early FALSE leaves no optional pictures of an earlier set.
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  if (!LoadOne(m_bitmap, nIDBitmapResource))
    return FALSE;
  // An optional picture that fails to load makes the result FALSE, but the rest are still tried.
  BOOL all = TRUE;
  if (nIDBitmapResourceSel != 0 && !LoadOne(m_bitmapSel, nIDBitmapResourceSel))
    all = FALSE;
  if (nIDBitmapResourceFocus != 0 && !LoadOne(m_bitmapFocus, nIDBitmapResourceFocus))
    all = FALSE;
  if (nIDBitmapResourceDisabled != 0 && !LoadOne(m_bitmapDisabled, nIDBitmapResourceDisabled))
    all = FALSE;
  return all;
}

BOOL CBitmapButton::LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel,
                                LPCTSTR lpszBitmapResourceFocus, LPCTSTR lpszBitmapResourceDisabled)
{
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  if (lpszBitmapResource == nullptr || !LoadOne(m_bitmap, lpszBitmapResource))
    return FALSE;
  BOOL all = TRUE;
  if (lpszBitmapResourceSel != nullptr && !LoadOne(m_bitmapSel, lpszBitmapResourceSel))
    all = FALSE;
  if (lpszBitmapResourceFocus != nullptr && !LoadOne(m_bitmapFocus, lpszBitmapResourceFocus))
    all = FALSE;
  if (lpszBitmapResourceDisabled != nullptr && !LoadOne(m_bitmapDisabled, lpszBitmapResourceDisabled))
    all = FALSE;
  return all;
}

BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent)
{
  // Subclassing comes first because the window text, read next, names the resources: a button
  // titled OK loads OKU, OKD, OKF and OKX.
  if (!SubclassDlgItem(nID, pParent))
    return FALSE;
  CString name;
  GetWindowText(name);
  if (name.IsEmpty())
    return FALSE;
  // The pressed, focused and disabled pictures are optional.
  if (!LoadOne(m_bitmap, static_cast<LPCTSTR>(name + u"U")))
    return FALSE;
  LoadOne(m_bitmapSel, static_cast<LPCTSTR>(name + u"D"));
  LoadOne(m_bitmapFocus, static_cast<LPCTSTR>(name + u"F"));
  LoadOne(m_bitmapDisabled, static_cast<LPCTSTR>(name + u"X"));
  SizeToContent();
  return TRUE;
}

void CBitmapButton::SizeToContent()
{
  BITMAP info{};
  if (m_bitmap.GetSafeHandle() == nullptr || !m_bitmap.GetBitmap(&info))
    return;
  SetWindowPos(nullptr, -1, -1, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
  CBitmap* bitmap = &m_bitmap;
  UINT state = lpDIS->itemState;
  // Pressed beats focused, which beats disabled, and an empty bitmap passes the choice on: pressed
  // and focused without m_bitmapSel shows m_bitmapFocus.
  if ((state & ODS_SELECTED) && m_bitmapSel.GetSafeHandle() != nullptr)
    bitmap = &m_bitmapSel;
  else if ((state & ODS_FOCUS) && m_bitmapFocus.GetSafeHandle() != nullptr)
    bitmap = &m_bitmapFocus;
  else if ((state & ODS_DISABLED) && m_bitmapDisabled.GetSafeHandle() != nullptr)
    bitmap = &m_bitmapDisabled;
  if (bitmap->GetSafeHandle() == nullptr)
    return;
  CDC* target = CDC::FromHandle(lpDIS->hDC);
  CDC memory;
  if (!memory.CreateCompatibleDC(target))
    return;
  CBitmap* old = memory.SelectObject(bitmap);
  const RECT& r = lpDIS->rcItem;
  target->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before that DC goes, so that it can be selected again at
  // the next paint.
  memory.SelectObject(old);
}
