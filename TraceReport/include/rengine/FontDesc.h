// A font by name and size; the empty name is the back-end's default font.
#pragma once

#include <string>

namespace treport {

struct FontDesc {
  FontDesc() = default;
  FontDesc(std::string fontName, int fontSize) : name(std::move(fontName)), size(fontSize) {}

  bool operator==(const FontDesc& other) const = default;

  std::string name;
  int size = 12;
};

}  // namespace treport
