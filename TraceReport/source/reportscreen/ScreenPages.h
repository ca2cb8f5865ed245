// The state of the screen back-end: its pages, the reference DC that fixes
// their resolution and colour format, the pen width and the current font.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rengine/FontDesc.h"
#include "rengine/PageGeometry.h"
#include "reportscreen/PageBand.h"
#include "reportscreen/ScreenPage.h"

namespace rengine {

class ScreenPages {
public:
  // Reads the reference DC's resolution; throws RengineException when it
  // has none (not a device context). Every page keeps the rows of band.
  ScreenPages(HDC referenceDc, const std::string& defaultFace, bool landscape, PageBand band = {});
  ~ScreenPages();
  ScreenPages(const ScreenPages&) = delete;
  ScreenPages& operator=(const ScreenPages&) = delete;

  // A white page after the last one, made active; its index.
  int CreatePage();
  int Count() const { return static_cast<int>(_pages.size()); }
  ScreenPage& Page(int index) { return *_pages[static_cast<size_t>(index)]; }
  ScreenPage& Active();
  int ActiveIndex() const;
  // Throws RengineException for an index outside the pages.
  void SetActive(int index);

  int DpiX() const { return _dpiX; }
  int DpiY() const { return _dpiY; }
  // The active page's size in whole points.
  int WidthPoints();
  int HeightPoints();
  // Report points (origin bottom-left, y up) to pixels of the active page
  // (origin top-left, y down); fractions of a point are dropped first.
  POINT ToDevice(const Point& point);
  // Lower-left and upper-right corners to a device rectangle.
  RECT ToDevice(const Rect& rect);
  // A length or coordinate in points truncated toward zero, held within a
  // million points (NaN gives 0).
  static int WholePoints(double value);

  // The GDI font for the description, at the pages' resolution.
  void MakeFont(const treport::FontDesc& font);
  HFONT Font() const { return _font; }

  int lineWidth = 1;
  treport::FontDesc defaultFont;
  treport::FontDesc currentFont;

private:
  HDC _referenceDc;
  int _dpiX;
  int _dpiY;
  bool _landscape;
  PageBand _band;
  std::vector<std::unique_ptr<ScreenPage>> _pages;
  ScreenPage* _active = nullptr;
  HFONT _font = nullptr;
};

}  // namespace rengine
