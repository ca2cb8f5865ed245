// One page of the screen back-end: a bitmap selected into its own memory DC
// for the page's whole life.
#pragma once

#include "win/gdi.h"

namespace rengine {

struct ScreenPage {
  ScreenPage() = default;
  ~ScreenPage();
  ScreenPage(const ScreenPage&) = delete;
  ScreenPage& operator=(const ScreenPage&) = delete;

  int width = 0;   // pixels
  int height = 0;  // pixels
  // The rows the bitmap holds: top to top + rows - 1 of the page (all of
  // them unless the back-end keeps a band).
  int top = 0;
  int rows = 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ initialBitmap = nullptr;  // what the DC held before the page's bitmap
};

}  // namespace rengine
