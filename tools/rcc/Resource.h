// One compiled resource: type, name, language and its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace rcc {

// A type or name: an ordinal, or a string (stored in upper case, as names
// are looked up without regard to case).
struct ResourceId {
  bool isString = false;
  uint16_t ordinal = 0;
  std::u16string name;

  static ResourceId Ordinal(uint16_t v)
  {
    ResourceId id;
    id.ordinal = v;
    return id;
  }
  static ResourceId String(std::u16string s);

  bool operator==(const ResourceId& o) const
  {
    return isString == o.isString && ordinal == o.ordinal && name == o.name;
  }
  bool operator<(const ResourceId& o) const;
  std::string Describe() const;
};

// Resource type ordinals.
constexpr uint16_t kRtCursor = 1;
constexpr uint16_t kRtBitmap = 2;
constexpr uint16_t kRtIcon = 3;
constexpr uint16_t kRtMenu = 4;
constexpr uint16_t kRtDialog = 5;
constexpr uint16_t kRtString = 6;
constexpr uint16_t kRtRcData = 10;
constexpr uint16_t kRtGroupCursor = 12;
constexpr uint16_t kRtGroupIcon = 14;
constexpr uint16_t kRtVersion = 16;

struct Resource {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  SourcePos pos;
};

}  // namespace rcc
