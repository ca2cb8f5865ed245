// 32-bit top-down DIB sections with direct pixel access, their owner, and
// bitmap sizes.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <utility>

// The bitmap and the pointer to its first (top-left) pixel.
using DibBitmap = std::pair<HBITMAP, uint32_t*>;

// For the context given, or for the screen when null.
DibBitmap CreateDibBitmap(CDC* dc, int width, int height);

// Deletes its bitmap; it must no longer be selected into a context.
class DibBitmapGuard {
public:
  explicit DibBitmapGuard(HBITMAP bitmap = nullptr) : bitmap_(bitmap) {}
  ~DibBitmapGuard();
  DibBitmapGuard(const DibBitmapGuard&) = delete;
  DibBitmapGuard& operator=(const DibBitmapGuard&) = delete;
  HBITMAP Get() const { return bitmap_; }

private:
  HBITMAP bitmap_;
};

CSize GetBitmapSize(const CBitmap& bitmap);
CSize GetBitmapSize(HBITMAP bitmap);
