// A dialog and its controls, stored as the extended dialog template
// (DLGTEMPLATEEX followed by DLGITEMTEMPLATEEX records). Scripts' DIALOG
// statements are stored in the same extended form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Resource.h"

namespace rcc {

// A name-or-ordinal field of the template: none, an ordinal or a string.
struct SzOrOrd {
  enum class Kind { None, Ordinal, String } kind = Kind::None;
  uint16_t ordinal = 0;
  std::u16string text;

  static SzOrOrd Ord(uint16_t v)
  {
    SzOrOrd s;
    s.kind = Kind::Ordinal;
    s.ordinal = v;
    return s;
  }
  static SzOrOrd Str(std::u16string t)
  {
    SzOrOrd s;
    s.kind = Kind::String;
    s.text = std::move(t);
    return s;
  }
};

struct DialogControl {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  SzOrOrd windowClass;
  SzOrOrd title;  // None is stored as an empty text
};

struct DialogTemplate {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  SzOrOrd menu;
  SzOrOrd windowClass;
  std::u16string caption;
  bool hasFont = false;
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 1;  // DEFAULT_CHARSET
  std::u16string typeface;
  std::vector<DialogControl> controls;

  std::vector<uint8_t> Serialize() const;
};

}  // namespace rcc
