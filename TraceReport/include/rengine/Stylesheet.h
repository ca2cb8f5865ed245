// Fonts of the report by style id.
#pragma once

#include <map>

#include "rengine/FontDesc.h"

namespace treport {

class Stylesheet {
public:
  // Styles 0, 1, 2 at 16, 12 and 8 points in the default font.
  Stylesheet();
  Stylesheet(const FontDesc& style0, const FontDesc& style1, const FontDesc& style2);

  // A style the sheet does not hold is a programming error.
  FontDesc GetFont(int style) const;
  // Replaces (or adds) the description of a style.
  void SetFont(int style, const FontDesc& font);

private:
  std::map<int, FontDesc> _fonts;
};

}  // namespace treport
