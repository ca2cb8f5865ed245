/*
 * Paints a bitmap resource inside a static control, scaled and aligned to its client area.
 * SetBitmapId has to load a bitmap before the first paint, since both TargetRect and OnPaint
 * assert on a missing one. OnPaint takes the rectangle from TargetRect, fills the background and
 * stretches the bitmap into it.
 */
#include "devui/ResizeablePictureCtrl.h"

#include "devui/BitmapUtils.h"
#include "devui/FatalAssertion.h"
#include "devui/StaticPictureButton.h"

namespace {
constexpr const char* kAssertSource = "ResizeablePictureCtrl";
}

IMPLEMENT_DYNAMIC(CResizeablePictureCtrl, CStatic)

BEGIN_MESSAGE_MAP(CResizeablePictureCtrl, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CResizeablePictureCtrl::~CResizeablePictureCtrl() { bitmap.DeleteObject(); }

void CResizeablePictureCtrl::SetBitmapId(UINT bitmapId)
{
  // The old bitmap goes first, because LoadBitmap attaches the new handle to the same object.
  bitmap.DeleteObject();
  bitmapId = LOWORD(bitmapId);
  // clang-format off
  FATAL_ASSERT(bitmap.LoadBitmap( bitmapId ));
  // clang-format on
}

CRect CResizeablePictureCtrl::TargetRect() const
{
  FATAL_ASSERT(bitmap.GetSafeHandle() && "No bitmap associated with CResizeablePictureCtrl");
  const CSize size = GetBitmapSize(bitmap);
  CRect client;
  GetClientRect(&client);
  int width = size.cx;
  int height = size.cy;
  switch (sizingMode) {
  case SizingNatural:
    break;
  // Keeps the proportions: a 200 x 100 bitmap in a client 100 wide gives f = 0.5 and 100 x 50. The
  // height may exceed the client.
  case SizingFitWidth: {
    const double f = static_cast<double>(client.Width()) / size.cx;
    width = static_cast<int>(size.cx * f);
    height = static_cast<int>(size.cy * f);
    break;
  }
  case SizingStretch:
    width = client.Width();
    height = client.Height();
    break;
  default:
    ReportFatalAssertion("false", kAssertSource, __LINE__);
  }
  const int x = AlignPicture(horizontalAlignment, client.left, client.right, width, kAssertSource);
  const int y = AlignPicture(verticalAlignment, client.top, client.bottom, height, kAssertSource);
  return CRect(x, y, x + width, y + height);
}

void CResizeablePictureCtrl::OnPaint()
{
  FATAL_ASSERT(bitmap.GetSafeHandle() && "No bitmap associated with CResizeablePictureCtrl");
  CPaintDC dc(this);
  CDC bitmapDc;
  // clang-format off
  FATAL_ASSERT(bitmapDc.CreateCompatibleDC( &dc ));
  FATAL_ASSERT(bitmapDc.SelectObject( &bitmap ));
  // clang-format on
  const CSize size = GetBitmapSize(bitmap);
  const CRect target = TargetRect();
  CRect client;
  GetClientRect(&client);
  // Filled before the blit, as the picture need not cover the whole client area.
  dc.FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
  dc.StretchBlt(target.left, target.top, target.Width(), target.Height(), &bitmapDc, 0, 0, size.cx, size.cy, SRCCOPY);
}
