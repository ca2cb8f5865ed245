// The prepared font: the glyph widths (the CID font's W array) and the
// ToUnicode character map, computed once by the PDF library and then put
// into every later font made from the same file.
#pragma once

#include <podofo/podofo.h>

#include <string>

#include "rengine/FontConstructionData.h"

namespace rengine::impl {

class FontConstructionDataImpl : public treport::FontConstructionData {
public:
  bool IsEmpty() const { return !prepared; }

  bool prepared = false;
  PoDoFo::PdfArray widths;
  std::string characterMap;
};

}  // namespace rengine::impl

namespace treport::impl {
using rengine::impl::FontConstructionDataImpl;
}  // namespace treport::impl
