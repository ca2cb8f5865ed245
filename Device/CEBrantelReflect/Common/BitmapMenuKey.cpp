/*
 * Draws a menu key from up to three bitmap resources: a required normal picture and optional ones
 * for the focused and disabled states. Subclassing the window loads them and sizes the key to the
 * normal picture, and each paint then picks one by the key's current state. A resource id of 0
 * means that the state has no picture of its own.
 */
#include "devui/BitmapMenuKey.h"

#include "devui/BitmapUtils.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "BitmapMenuKey";
constexpr COLORREF kTransparent = RGB(255, 0, 255);
}  // namespace

IMPLEMENT_DYNAMIC(CBitmapMenuKey, CMenuKey)

CBitmapMenuKey::CBitmapMenuKey(UINT commandId, UINT bitmapId_, UINT focusedBitmapId_, UINT disabledBitmapId_)
    : CMenuKey(commandId), bitmapId(bitmapId_), focusedBitmapId(focusedBitmapId_), disabledBitmapId(disabledBitmapId_)
{
  const UINT bitmapId = bitmapId_;
  FATAL_ASSERT(bitmapId);
}

CBitmapMenuKey::~CBitmapMenuKey()
{
  bitmap.DeleteObject();
  focusedBitmap.DeleteObject();
  disabledBitmap.DeleteObject();
}

void CBitmapMenuKey::PreSubclassWindow()
{
  CMenuKey::PreSubclassWindow();
  LoadBitmaps();
  FitToBitmap();
}

void CBitmapMenuKey::LoadBitmaps()
{
  // LoadBitmap can attach only to an empty object, so the old handles go first; this lets the
  // method run again later.
  bitmap.DeleteObject();
  focusedBitmap.DeleteObject();
  disabledBitmap.DeleteObject();
  FATAL_ASSERT(bitmapId && "Can't load main bitmap");
  // clang-format off
  FATAL_ASSERT(bitmap.LoadBitmap( bitmapId ));
  // The load itself sits inside the assertion, so the macro has to evaluate its argument in every
  // build.
  if (focusedBitmapId != 0) FATAL_ASSERT(focusedBitmap.LoadBitmap( focusedBitmapId ) && "Can't load focused bitmap");
  // clang-format on
  if (disabledBitmapId != 0)
    // clang-format off
    FATAL_ASSERT(disabledBitmap.LoadBitmap( disabledBitmapId ) && "Can't load disabled bitmap");
  // clang-format on
  FitToBitmap();
  if (m_hWnd != nullptr)
    Invalidate(TRUE);
}

void CBitmapMenuKey::FitToBitmap()
{
  FATAL_ASSERT(bitmap.m_hObject != NULL);
  if (m_hWnd == nullptr)
    return;
  const CSize bitmapSize = GetBitmapSize(bitmap);
  FATAL_ASSERT_TEXT(
      SetWindowPos(NULL, -1, -1, bitmapSize.cx, bitmapSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
      "SetWindowPos( NULL, -1, -1, bitmapSize.cx, bitmapSize.cy, SWP_NOMOVE | SWP_NOZORDER | "
      "SWP_NOREDRAW | SWP_NOACTIVATE )");
}

// Focus is tested before the disabled state: a disabled key that has the focus shows the focused
// picture if there is one, else the disabled one.
CBitmap& CBitmapMenuKey::PictureFor(const DRAWITEMSTRUCT& item)
{
  const bool focused = ::GetFocus() == m_hWnd || IsHighlighted() || (item.itemState & ODS_FOCUS) != 0;
  if (focused && focusedBitmap.m_hObject != nullptr)
    return focusedBitmap;
  if ((item.itemState & ODS_DISABLED) != 0 && disabledBitmap.m_hObject != nullptr)
    return disabledBitmap;
  return bitmap;
}

void CBitmapMenuKey::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
  FATAL_ASSERT(lpDIS != NULL);
  FATAL_ASSERT(bitmap.m_hObject != NULL);
  // The corners the picture leaves transparent show the bar's face.
  ::FillRect(lpDIS->hDC, &lpDIS->rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
  CBitmap& picture = PictureFor(*lpDIS);
  // The picture is drawn unscaled at its own size, while the key always has the normal picture's
  // size.
  const CSize size = GetBitmapSize(picture);
  ::TransparentImage(lpDIS->hDC, 0, 0, size.cx, size.cy, picture.GetSafeHandle(), 0, 0, size.cx, size.cy, kTransparent);
}
