// The page back-end the layout engine draws through. Coordinates are points,
// y upward from the page's bottom edge; all text is UTF-8.
#pragma once

#include <string>

#include "rengine/FontDesc.h"
#include "rengine/ImageData.h"
#include "rengine/PageGeometry.h"

// The drawing stand-in maps DrawText to DrawTextW; these are the engine's own
// operations, declared under their own names whatever the includer has seen.
#pragma push_macro("DrawText")
#undef DrawText

namespace rengine {

class PrinterBackend {
public:
  virtual ~PrinterBackend();

  virtual void DrawLine(const Point& from, const Point& to) = 0;
  // Text broken into lines that fit the rectangle's width, placed by the
  // alignment inside the rectangle.
  virtual void DrawText(const Rect& rect, const std::string& text, const Alignment& alignment) = 0;
  // The picture stretched to the rectangle.
  virtual void DrawImage(const Rect& rect, const treport::ImageData& image) = 0;
  virtual treport::FontDesc GetCurrentFont() = 0;
  // Height of the text broken at width in the current font.
  virtual double GetTextHeight(const char* text, double width) = 0;
  // Width of the text as one line in the current font.
  virtual double GetTextWidth(const char* text) = 0;
  virtual PageSize GetPageSize() = 0;
  // Index of the new page, which becomes the active page.
  virtual int AddPage() = 0;
  virtual int GetPagesCount() = 0;
  virtual int GetActivePage() = 0;
  virtual void SetActivePage(int page) = 0;
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  // Only fonts the back-end made can be selected; an unknown name changes nothing.
  virtual void SetFont(const treport::FontDesc& font) = 0;
  virtual std::string GetDefaultFontName() = 0;

  // The empty name stands for the default font.
  void SetFontByDesc(const treport::FontDesc& font);
};

}  // namespace rengine

#pragma pop_macro("DrawText")
