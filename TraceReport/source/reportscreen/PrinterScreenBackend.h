// The page back-end of the report screen: every page a bitmap compatible
// with a reference device context, drawn with GDI; a finished page can be
// copied onto any device context at a scale.
#pragma once

#include "rengine/FontParams.h"
#include "rengine/PrinterBackend.h"
#include "reportscreen/ScreenPages.h"

#pragma push_macro("DrawText")
#undef DrawText

namespace rengine {

class PrinterScreenBackend : public PrinterBackend {
public:
  // Of the font only the face name is used. Creates the first page. Throws
  // RengineException when referenceDc has no resolution. The pages keep the
  // rows of band (every row unless given).
  PrinterScreenBackend(const treport::FontParams& font, bool landscape, HDC referenceDc, PageBand band = {});
  ~PrinterScreenBackend() override;

  PrinterScreenBackend(const PrinterScreenBackend&) = delete;
  PrinterScreenBackend& operator=(const PrinterScreenBackend&) = delete;

  void DrawLine(const Point& from, const Point& to) override;
  void DrawText(const Rect& rect, const std::string& text, const Alignment& alignment) override;
  void DrawImage(const Rect& rect, const treport::ImageData& image) override;
  treport::FontDesc GetCurrentFont() override;
  double GetTextHeight(const char* text, double width) override;
  double GetTextWidth(const char* text) override;
  PageSize GetPageSize() override;
  int AddPage() override;
  int GetPagesCount() override;
  int GetActivePage() override;
  // Throws RengineException for a page that does not exist.
  void SetActivePage(int page) override;
  void SaveState() override;
  void RestoreState() override;
  void SetFont(const treport::FontDesc& font) override;
  std::string GetDefaultFontName() override;

  ScreenPages& Pages() { return _pages; }

private:
  ScreenPages _pages;
};

// Copies page index onto dc at (0, 0), its pixel size times scale (truncated).
// False for a page that does not exist or a size out of the pixel range.
bool DrawPreviewPage(HDC dc, double scale, PrinterScreenBackend& backend, int index);

}  // namespace rengine

#pragma pop_macro("DrawText")
