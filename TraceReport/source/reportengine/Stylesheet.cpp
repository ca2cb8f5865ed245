/*
 * Maps style numbers to fonts. Styles 0, 1 and 2 exist from construction; any other must be set
 * before it is asked for, since GetFont asserts that the style is known.
 */
#include "rengine/Stylesheet.h"

#include "rengine/ReportAssert.h"

namespace treport {

Stylesheet::Stylesheet() : Stylesheet(FontDesc("", 16), FontDesc("", 12), FontDesc("", 8)) {}

Stylesheet::Stylesheet(const FontDesc& style0, const FontDesc& style1, const FontDesc& style2)
{
  _fonts[0] = style0;
  _fonts[1] = style1;
  _fonts[2] = style2;
}

FontDesc Stylesheet::GetFont(int style) const
{
  auto it = _fonts.find(style);
  RENGINE_ASSERT(it != _fonts.end());
  return it->second;
}

// Replaces the font of a known style or adds a new style.
void Stylesheet::SetFont(int style, const FontDesc& font) { _fonts[style] = font; }

}  // namespace treport
