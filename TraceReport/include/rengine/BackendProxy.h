// The back-end as printables see it while printing.
#pragma once

#include <string>

#include "rengine/PrinterBackend.h"

#pragma push_macro("DrawText")
#undef DrawText

namespace rengine {

class BackendProxy {
public:
  explicit BackendProxy(PrinterBackend& backend) : _backend(backend) {}

  void DrawLine(const Point& from, const Point& to) { _backend.DrawLine(from, to); }
  void DrawText(const Rect& rect, const std::string& text, const Alignment& alignment)
  {
    _backend.DrawText(rect, text, alignment);
  }
  void DrawImage(const Rect& rect, const treport::ImageData& image) { _backend.DrawImage(rect, image); }
  double GetTextHeight(const char* text, double width) { return _backend.GetTextHeight(text, width); }
  double GetTextWidth(const char* text) { return _backend.GetTextWidth(text); }
  PageSize GetPageSize() { return _backend.GetPageSize(); }
  int AddPage() { return _backend.AddPage(); }
  int GetPagesCount() { return _backend.GetPagesCount(); }
  int GetActivePage() { return _backend.GetActivePage(); }
  // Calls the back-end only for another page.
  void SetActivePage(int page);
  // Sets the font only when name or size differ from the current one.
  void SetFontIfChanged(const treport::FontDesc& font);
  // The next page, reusing one an earlier sibling made; the new active index.
  int NextPage();

  PrinterBackend& Backend() { return _backend; }

private:
  PrinterBackend& _backend;
};

}  // namespace rengine

#pragma pop_macro("DrawText")
