// A realised font: the Qt font and the GDI metrics taken from it.
#pragma once

#include <QFont>

#include <string>
#include <string_view>
#include <vector>

#include "gdi_internal.h"

namespace win::gdi {

struct FontImpl {
  LOGFONTW lf{};
  std::string family;
  QFont font;
  int em = 0;
  int ascent = 0;
  int descent = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  bool fixedPitch = false;
  double angle = 0;  // escapement in degrees, counter-clockwise
};

std::string FamilyFor(std::u16string_view face);
std::shared_ptr<FontImpl> ImplOf(Font& font);
// Whole-pixel advance of each UTF-16 unit (0 for the second of a pair),
// plus the character extra.
std::vector<int> Advances(const FontImpl& impl, std::u16string_view text, int extra);

}  // namespace win::gdi
