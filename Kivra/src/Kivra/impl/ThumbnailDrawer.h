// Draws the picture of a trace for thumbnails, extracted images and the
// preview pane: the pale background, the curve as one minimum-to-maximum
// stroke per pixel column and, when asked, three values at the top right.
// Without a trace it draws the red question mark.
#pragma once

#include <cstdint>

#include "common/sor/ZrvSorData.h"
#include "win/gdi.h"

class ThumbnailDrawer {
public:
  ThumbnailDrawer() = default;
  ThumbnailDrawer(const ThumbnailDrawer&) = delete;
  ThumbnailDrawer& operator=(const ThumbnailDrawer&) = delete;
  virtual ~ThumbnailDrawer();

  void setSize(int32_t width, int32_t height);
  void setDrawTexts(bool on) { m_DrawTexts = on; }

  // A new picture; the drawer keeps it until the next draw or deleteBitmap.
  HBITMAP draw(const Quendor::Sor::ZrvSorData* trace);
  // Hands the kept picture over to the caller; the drawer forgets it.
  HBITMAP takeBitmap();
  void deleteBitmap();

  int32_t getWidth() const { return m_Width; }
  int32_t getHeight() const { return m_Height; }

private:
  void drawBackground(HDC dc) const;
  void drawTrace(HDC dc, const Quendor::Sor::ZrvSorData& trace) const;
  void drawNoTraceMark(HDC dc) const;
  void drawTexts(HDC dc, const Quendor::Sor::ZrvSorData& trace) const;

  int32_t m_Width = 0;
  int32_t m_Height = 0;
  HBITMAP m_Bitmap = nullptr;
  bool m_DrawTexts = true;
};

// The module's bitmaps.
enum KivraBitmap : int {
  BitmapNoTrace = 218,
  BitmapBackground = 222,
  BitmapLogo = 296,
};

// A bitmap of the extension's module, loaded as a DIB section; null when the
// module has none. The caller deletes it.
HBITMAP loadKivraBitmap(int id);
