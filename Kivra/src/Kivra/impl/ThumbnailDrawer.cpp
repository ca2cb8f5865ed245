#include "ThumbnailDrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "Kivra/KivraModule.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "win/user.h"

using Quendor::Sor::ZrvSorData;

namespace {

// Distance range, end of fiber, end-to-end loss.
const int32_t s_ThumbnailProperties[] = {23, 35, 36};

const COLORREF kTracePen = RGB(58, 112, 190);
const COLORREF kValueText = RGB(0, 0, 80);

// A device value truncated towards zero, or nothing when it is not a finite
// number that fits (a flat trace, a zero-sized picture or a trace without a
// group index gives none).
bool integral(double value, int64_t& out)
{
  if (!std::isfinite(value) || value > 2e18 || value < -2e18)
    return false;
  out = static_cast<int64_t>(value);
  return true;
}

struct BitmapSize {
  int width = 0;
  int height = 0;
};

BitmapSize sizeOf(HBITMAP bitmap)
{
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
    return {};
  return {info.bmWidth, info.bmHeight};
}

}  // namespace

HBITMAP loadKivraBitmap(int id)
{
  return static_cast<HBITMAP>(
      LoadImageW(kivraModuleHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

ThumbnailDrawer::~ThumbnailDrawer() { deleteBitmap(); }

void ThumbnailDrawer::setSize(int32_t width, int32_t height)
{
  m_Width = width;
  m_Height = height;
}

void ThumbnailDrawer::deleteBitmap()
{
  if (m_Bitmap)
    DeleteObject(m_Bitmap);
  m_Bitmap = nullptr;
}

HBITMAP ThumbnailDrawer::takeBitmap()
{
  HBITMAP bitmap = m_Bitmap;
  m_Bitmap = nullptr;
  return bitmap;
}

HBITMAP ThumbnailDrawer::draw(const ZrvSorData* trace)
{
  // One display context for the process: asking the window system for the
  // screen's context composes the whole screen, many times the picture's
  // own cost.
  static std::mutex screenLock;
  static HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = nullptr;
  deleteBitmap();
  {
    std::lock_guard guard(screenLock);
    dc = CreateCompatibleDC(screen);
    m_Bitmap = CreateCompatibleBitmap(screen, m_Width, m_Height);
  }
  HGDIOBJ previous = SelectObject(dc, m_Bitmap);
  drawBackground(dc);
  if (trace) {
    drawTrace(dc, *trace);
    if (m_DrawTexts)
      drawTexts(dc, *trace);
  } else {
    drawNoTraceMark(dc);
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  return m_Bitmap;
}

void ThumbnailDrawer::drawBackground(HDC dc) const
{
  HBITMAP background = loadKivraBitmap(BitmapBackground);
  if (!background)
    return;
  const BitmapSize size = sizeOf(background);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, background);
  StretchBlt(dc, 0, 0, m_Width, m_Height, source, 0, 0, size.width, size.width, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(background);
}

void ThumbnailDrawer::drawNoTraceMark(HDC dc) const
{
  HBITMAP mark = loadKivraBitmap(BitmapNoTrace);
  if (!mark)
    return;
  const BitmapSize size = sizeOf(mark);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, mark);
  if (size.width < m_Width && size.height < m_Height)
    BitBlt(dc, (m_Width - size.width) / 2, (m_Height - size.height) / 2, size.width, size.height, source, 0, 0, SRCAND);
  else
    StretchBlt(dc, 0, 0, m_Width, m_Height, source, 0, 0, size.width, size.width, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(mark);
}

void ThumbnailDrawer::drawTrace(HDC dc, const ZrvSorData& trace) const
{
  const double lowest = trace.getLowestLevel();
  const double highest = trace.getHighestLevel();
  const double scale = (highest - lowest) / m_Height;
  int64_t first = 0, last = 0;
  // A flat trace or a picture without height has no scale, a trace without
  // group index no point range: the background stays without strokes.
  if (!(scale > 0) || !std::isfinite(scale) || m_Width <= 0 ||
      !integral(trace.distanceToPoint(trace.getStartDistance()), first) ||
      !integral(trace.distanceToPoint(trace.getEndDistance()), last))
    return;
  const double perColumn = static_cast<double>(last - first) / m_Width;
  // Strokes below the picture or above it are clipped by the bitmap; the
  // clamp keeps a wild level from overflowing the device coordinate.
  auto y = [&](double level) {
    const double v = -level / scale;
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
  };

  HPEN pen = CreatePen(PS_SOLID, 1, kTracePen);
  HGDIOBJ previous = SelectObject(dc, pen);
  int column = 0;
  double low = highest, high = lowest;
  for (int64_t i = first; i < last; i += 10) {
    if (static_cast<double>(i) >= column * perColumn) {
      LineTo(dc, column, y(low));
      LineTo(dc, column, y(high));
      ++column;
      low = highest;
      high = lowest;
    }
    if (i < 0 || i > UINT32_MAX)
      continue;
    const double v = trace.getLevel(static_cast<uint32_t>(i));
    low = std::min(low, v);
    high = std::max(high, v);
  }
  SelectObject(dc, previous);
  DeleteObject(pen);
}

void ThumbnailDrawer::drawTexts(HDC dc, const ZrvSorData& trace) const
{
  const int fontHeight = (2 * m_Height) / 13;
  if (fontHeight < 5)
    return;
  std::vector<std::u16string> lines;
  for (int32_t prop : s_ThumbnailProperties)
    if (Quendor::Sor::hasPropertyValue(prop, trace))
      lines.push_back(Quendor::Sor::getPropertyTextWithUnitW(prop, trace));

  HFONT font = CreateFontW(fontHeight, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, u"Arial");
  HGDIOBJ previousFont = SelectObject(dc, font);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previousColour = SetTextColor(dc, kValueText);
  RECT rect = {m_Width / 20, 0, m_Width * 19 / 20, m_Height / 8};
  for (const std::u16string& line : lines) {
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &rect, DT_SINGLELINE | DT_RIGHT);
    OffsetRect(&rect, 0, m_Height / 8);
  }
  SetTextColor(dc, previousColour);
  SetBkMode(dc, previousMode);
  SelectObject(dc, previousFont);
  DeleteObject(font);
}
