/*
 * Fills in the default font when a font description has no name, keeping the size asked for.
 */
#include "rengine/PrinterBackend.h"

namespace rengine {

PrinterBackend::~PrinterBackend() = default;

void PrinterBackend::SetFontByDesc(const treport::FontDesc& font)
{
  if (font.name.empty())
    SetFont(treport::FontDesc(GetDefaultFontName(), font.size));
  else
    SetFont(font);
}

}  // namespace rengine
