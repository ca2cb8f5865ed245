/*
 * Paints a menu key in layers: the base class draws the key, then a text bitmap and, if one is
 * loaded, an overlay bitmap are alpha-blended over it, both centred. The text bitmap is loaded
 * when a window is attached and again whenever SetTextBitmap changes its id. DrawItem needs it
 * loaded and treats a missing one as fatal. Loading, selecting and blending run inside
 * FATAL_ASSERT, so that macro has to evaluate its argument in every build.
 */
#include "devui/CompositedBitmapMenuKey.h"

#include "devui/BitmapUtils.h"
#include "devui/DcStateGuard.h"
#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "CompositedBitmapMenuKey";
constexpr BYTE kDisabledAlpha = 0xA0;

// A picture larger than the target gives a negative offset and overhangs equally on both sides:
// 100 - 120 halves to -10.
CSize CenteredOffset(const CRect& target, CSize picture)
{
  return CSize((target.Width() - picture.cx) / 2, (target.Height() - picture.cy) / 2);
}

}  // namespace

IMPLEMENT_DYNAMIC(CCompositedBitmapMenuKey, CBitmapMenuKey)

CCompositedBitmapMenuKey::CCompositedBitmapMenuKey(UINT commandId, UINT textBitmapId, UINT bitmapId_,
                                                   UINT focusedBitmapId_, UINT disabledBitmapId_)
    : CBitmapMenuKey(commandId, bitmapId_, focusedBitmapId_, disabledBitmapId_), textBitmapId_(textBitmapId)
{
  FATAL_ASSERT(textBitmapId);
}

CCompositedBitmapMenuKey::~CCompositedBitmapMenuKey() { textBitmap.DeleteObject(); }

void CCompositedBitmapMenuKey::PreSubclassWindow()
{
  CBitmapMenuKey::PreSubclassWindow();
  LoadTextBitmap();
}

void CCompositedBitmapMenuKey::LoadTextBitmap()
{
  const UINT textBitmapId = textBitmapId_;
  FATAL_ASSERT(textBitmapId);
  // The old bitmap has to go first, because LoadBitmap attaches a new handle and expects the
  // object to be empty.
  textBitmap.DeleteObject();
  // clang-format off
  FATAL_ASSERT(textBitmap.LoadBitmap( textBitmapId ) && "Can't load text bitmap");
  // clang-format on
}

// Can be called before the window exists: the bitmap is loaded at once and only the repaint is
// skipped.
void CCompositedBitmapMenuKey::SetTextBitmap(UINT textBitmapId)
{
  FATAL_ASSERT(textBitmapId);
  textBitmapId_ = textBitmapId;
  LoadTextBitmap();
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

void CCompositedBitmapMenuKey::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
  FATAL_ASSERT(textBitmap.m_hObject);
  FATAL_ASSERT(lpDIS);
  // The base paints first, as the blends below need the finished key underneath them.
  CBitmapMenuKey::DrawItem(lpDIS);
  CDC* targetDc = CDC::FromHandle(lpDIS->hDC);
  DcStateGuard guard(*targetDc);
  const CRect targetRect(lpDIS->rcItem);
  // AC_SRC_ALPHA uses the bitmap's own per-pixel alpha, which needs 32-bit pixels with
  // premultiplied colours. The constant alpha scales that further: 0xA0 is 160 of 255, so a
  // disabled key shows its text at about 63 percent.
  BLENDFUNCTION blendFunction{
      AC_SRC_OVER, 0, static_cast<BYTE>((lpDIS->itemState & ODS_DISABLED) ? kDisabledAlpha : 0xFF), AC_SRC_ALPHA};
  {
    const CSize textBitmapSize = GetBitmapSize(textBitmap);
    const CSize textBitmapOffset = CenteredOffset(targetRect, textBitmapSize);
    // Lives only to the end of the block. Destroying the DC releases textBitmap, which can be
    // selected into just one DC at a time.
    CDC textBitmapDc;
    // clang-format off
    FATAL_ASSERT(textBitmapDc.CreateCompatibleDC( targetDc ));
    FATAL_ASSERT(textBitmapDc.SelectObject( &textBitmap ));
    FATAL_ASSERT(AlphaBlend( *targetDc, targetRect.left + textBitmapOffset.cx, targetRect.top + textBitmapOffset.cy, textBitmapSize.cx, textBitmapSize.cy, textBitmapDc, 0, 0, textBitmapSize.cx, textBitmapSize.cy, blendFunction ));
    // clang-format on
  }
  if (overlayBitmap.m_hObject != nullptr) {
    // The overlay keeps full strength even on a disabled key.
    blendFunction.SourceConstantAlpha = 0xFF;
    const CSize overlayBitmapSize = GetBitmapSize(overlayBitmap);
    const CSize overlayBitmapOffset = CenteredOffset(targetRect, overlayBitmapSize);
    CDC overlayBitmapDc;
    // clang-format off
    FATAL_ASSERT(overlayBitmapDc.CreateCompatibleDC( targetDc ));
    FATAL_ASSERT(overlayBitmapDc.SelectObject( &overlayBitmap ));
    FATAL_ASSERT(AlphaBlend( *targetDc, targetRect.left + overlayBitmapOffset.cx, targetRect.top + overlayBitmapOffset.cy, overlayBitmapSize.cx, overlayBitmapSize.cy, overlayBitmapDc, 0, 0, overlayBitmapSize.cx, overlayBitmapSize.cy, blendFunction ));
    // clang-format on
  }
}
