// The font a back-end is created with.
#pragma once

#include <cstdint>
#include <string>

namespace treport {

// 0: named only (still embedded as a subset in what is written: a report
// must read alike where the font is missing); 1: embedded whole; 2: embedded
// as a subset of the glyphs used.
enum FontKind : uint8_t {
  FontKindNotEmbedded = 0,
  FontKindEmbedded = 1,
  FontKindSubset = 2,
};

struct FontParams {
  std::string name;
  std::string path;
  uint8_t kind = FontKindNotEmbedded;
};

}  // namespace treport
