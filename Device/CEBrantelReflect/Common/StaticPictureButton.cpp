/*
 * Paints a push-button face with an unscaled bitmap on it, placed by AlignPicture, which works on
 * one axis at a time.
 */
#include "devui/StaticPictureButton.h"

#include "devui/BitmapUtils.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "StaticPictureButton";
}

IMPLEMENT_DYNAMIC(CStaticPictureButton, CStatic)

BEGIN_MESSAGE_MAP(CStaticPictureButton, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

int AlignPicture(int alignment, int low, int high, int size, const char* source)
{
  switch (alignment) {
  case AlignLeftTop:
    return low;
  case AlignCenter:
    // Low 0, high 100 and size 40 give 30; size 140 gives -20, so an oversized picture overhangs
    // both sides equally.
    return low + (high - size - low) / 2;
  case AlignRightBottom:
    return high - size;
  default:
    ReportFatalAssertion("false", source, __LINE__);
  }
}

CStaticPictureButton::~CStaticPictureButton() { bitmap.DeleteObject(); }

void CStaticPictureButton::SetBitmapId(UINT hBitmap)
{
  bitmap.DeleteObject();
  // Resource ids are 16 bits wide, so just the low word is kept.
  hBitmap = LOWORD(hBitmap);
  // clang-format off
  FATAL_ASSERT(bitmap.LoadBitmap( hBitmap ));
  // clang-format on
}

void CStaticPictureButton::OnPaint()
{
  FATAL_ASSERT(bitmap.GetSafeHandle() && "No bitmap associated with CStaticPictureButton");
  CPaintDC dc(this);
  CDC bitmapDc;
  // clang-format off
  FATAL_ASSERT(bitmapDc.CreateCompatibleDC( &dc ));
  FATAL_ASSERT(bitmapDc.SelectObject( &bitmap ));
  // clang-format on
  const CSize size = GetBitmapSize(bitmap);
  CRect client;
  GetClientRect(&client);
  const int x = AlignPicture(horizontalAlignment, client.left, client.right, size.cx, kAssertSource);
  const int y = AlignPicture(verticalAlignment, client.top, client.bottom, size.cy, kAssertSource);
  CRect window;
  GetWindowRect(&window);
  // The window's size moved to the origin, because the DC draws in client coordinates.
  CRect frame(0, 0, window.Width(), window.Height());
  // The button face is drawn first; after the blit it would cover the picture.
  dc.DrawFrameControl(&frame, DFC_BUTTON, DFCS_BUTTONPUSH);
  dc.StretchBlt(x, y, size.cx, size.cy, &bitmapDc, 0, 0, size.cx, size.cy, SRCCOPY);
}
