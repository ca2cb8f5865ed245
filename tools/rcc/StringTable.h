// Strings of all STRINGTABLE statements, stored as the loader expects them:
// per language, bundles of 16 counted UTF-16 strings, bundle id/16 + 1
// holding ids id/16*16 … id/16*16+15 (absent ones have length 0).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Resource.h"

namespace rcc {

class StringTable {
public:
  // Fails on a second string with the same id and language.
  void Add(uint16_t language, uint16_t id, std::u16string text, const SourcePos& pos);

  std::vector<Resource> Bundles() const;

private:
  struct Entry {
    std::u16string text;
    SourcePos pos;
  };
  std::map<std::pair<uint16_t, uint16_t>, Entry> strings_;  // (language, id)
};

}  // namespace rcc
