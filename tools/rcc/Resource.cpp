/*
 * Folds string ids to upper case once, when they are built, so comparisons can work on plain code
 * units.
 */
#include "Resource.h"

#include <tuple>

#include "CodePage.h"

namespace rcc {

ResourceId ResourceId::String(std::u16string s)
{
  ResourceId id;
  id.isString = true;
  // For example, U+0430 becomes U+0410, and U+0451 becomes U+0401.
  for (char16_t& c : s) {
    // Upper case as the loader compares: ASCII and Cyrillic letters.
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 0x20);
    else if (c >= 0x0430 && c <= 0x044F)
      c = static_cast<char16_t>(c - 0x20);
    else if (c >= 0x0450 && c <= 0x045F)
      c = static_cast<char16_t>(c - 0x50);
  }
  id.name = std::move(s);
  return id;
}

bool ResourceId::operator<(const ResourceId& o) const
{
  // False orders before true, so ordinals come ahead of strings.
  return std::tie(isString, ordinal, name) < std::tie(o.isString, o.ordinal, o.name);
}

std::string ResourceId::Describe() const { return isString ? "\"" + EncodeUtf8(name) + "\"" : std::to_string(ordinal); }

}  // namespace rcc
