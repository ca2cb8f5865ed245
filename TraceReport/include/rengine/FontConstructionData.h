// A font prepared by the PDF library (glyph widths and character map), to be
// reused by several back-ends and documents. Opaque to its users.
#pragma once

#include <memory>

namespace treport {

class FontConstructionData {
public:
  virtual ~FontConstructionData();
};

// A fresh, empty record: the first back-end that uses it fills it.
std::unique_ptr<FontConstructionData> MakeFontConstructionData();

}  // namespace treport
