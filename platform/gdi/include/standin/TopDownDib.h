// The header of a 32-bpp top-down DIB section, the one picture every
// drawing into memory makes: rows from the top, one DWORD (0x00RRGGBB) a
// pixel.
#pragma once

#include "win/gdi.h"

namespace win::gdi {

inline BITMAPINFO TopDownDibInfo(LONG width, LONG height)
{
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace win::gdi
