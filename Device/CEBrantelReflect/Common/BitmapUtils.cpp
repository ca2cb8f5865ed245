/*
 * Creates top-down DIB sections with direct pixel access, deletes them through a guard and reads
 * bitmap sizes.
 */
#include "devui/BitmapUtils.h"

#include "devui/FatalAssertion.h"
#include "standin/TopDownDib.h"

namespace {
constexpr const char* kAssertSource = "BitmapUtils";
}

DibBitmap CreateDibBitmap(CDC* dc, int width, int height)
{
  const BITMAPINFO info = win::gdi::TopDownDibInfo(width, height);
  void* dataPtr = nullptr;
  HDC screen = nullptr;
  // Without a DC the screen's is borrowed; otherwise screen stays null, so the caller's DC is not
  // released here.
  HDC target = dc ? dc->GetSafeHdc() : (screen = ::GetDC(nullptr));
  HBITMAP bitmap = ::CreateDIBSection(target, &info, DIB_RGB_COLORS, &dataPtr, nullptr, 0);
  if (screen != nullptr)
    ::ReleaseDC(nullptr, screen);
  FATAL_ASSERT(bitmap);
  FATAL_ASSERT(dataPtr);
  return {bitmap, static_cast<uint32_t*>(dataPtr)};
}

DibBitmapGuard::~DibBitmapGuard()
{
  if (bitmap_ == nullptr)
    return;
  HBITMAP bitmap = bitmap_;
  // DeleteObject fails while a DC still has the bitmap selected, so the guard must outlive that
  // selection.
  FATAL_ASSERT(DeleteObject(bitmap) && "Did you forgot to deselect bitmap from CDC ?");
}

CSize GetBitmapSize(HBITMAP bitmap)
{
  BITMAP header{};
  const int result = ::GetObjectW(bitmap, sizeof header, &header);
  FATAL_ASSERT(result);
  return CSize(header.bmWidth, header.bmHeight);
}

CSize GetBitmapSize(const CBitmap& bitmap) { return GetBitmapSize(static_cast<HBITMAP>(bitmap.GetSafeHandle())); }
