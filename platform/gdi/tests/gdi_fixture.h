// A 32-bpp top-down DIB section selected into a memory DC, for tests that
// read the pixels directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "win/gdi.h"

// Pairs a memory DC with a 32-bit DIB section, so what GDI draws through dc can be read, or set
// beforehand, through bits. The constructor creates both, selects the bitmap and floods it with
// the fill value; the destructor puts the old bitmap back first, since a bitmap still selected
// into a DC can't be deleted. A pixel reads as 0x00RRGGBB, with red and blue the other way round
// from a COLORREF.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;

  Canvas(int w, int h, uint32_t fill = 0x00FFFFFF) : width(w), height(h)
  {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height puts row 0 first in memory, which at() needs for y * width + x.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i)
      bits[i] = fill;
  }
  ~Canvas()
  {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t& at(int x, int y) { return bits[y * width + x]; }
  std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits, bits + width * height); }
  // A pattern that makes every raster operation visible.
  void Gradient()
  {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        at(x, y) = static_cast<uint32_t>(((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x * y + 11) & 0xFF));
  }
  int CountNot(uint32_t value) const
  {
    int n = 0;
    for (int i = 0; i < width * height; ++i)
      n += bits[i] != value;
    return n;
  }
};
