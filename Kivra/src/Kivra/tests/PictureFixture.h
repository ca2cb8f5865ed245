// Pictures of the server read back pixel by pixel, and traces made for
// them from the shared interop trace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KivraServerFixture.h"
#include "common/sor/ZrvSorData.h"
#include "win/gdi.h"

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, rows from the top

  explicit Pixels(HBITMAP bitmap)
  {
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
      return;
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> bgra(static_cast<size_t>(width) * height);
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bgra.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    rgb.resize(bgra.size());
    for (size_t i = 0; i < bgra.size(); ++i)
      rgb[i] = bgra[i] & 0xFFFFFF;
  }
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  // Pixels within the rectangle [x0, x1) x [y0, y1) that pass the test.
  int count(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) const
  {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
        n += test(at(x, y)) ? 1 : 0;
    return n;
  }
};

constexpr uint32_t kTracePen = 0x3A70BE;  // RGB(58, 112, 190)

inline int red(uint32_t c) { return static_cast<int>(c >> 16); }
inline int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
// The value lines' dark blue, blended at the letters' edges.
inline bool isValueText(uint32_t c) { return red(c) < 90 && green(c) < 90 && blue(c) >= 60 && blue(c) < 170; }
inline bool isMarkRed(uint32_t c) { return red(c) > 160 && green(c) < 90 && blue(c) < 90; }

// A machine with the interop trace and traces derived from it.
class PictureTest : public KivraServerTest {
protected:
  std::u16string DerivedTrace(const std::string& name, const std::function<void(Quendor::Sor::ZrvSorData&)>& change)
  {
    Quendor::Sor::ZrvSorData trace;
    trace.read(InteropTrace("demo_ab.sor"));
    change(trace);
    const std::u16string path = WriteFile(name, "");
    trace.write(path);
    return path;
  }
};
