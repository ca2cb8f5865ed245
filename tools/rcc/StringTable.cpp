/*
 * Collects strings by language and id and turns them into string resources of 16 slots each. Add
 * fills an ordered map, and Bundles relies on that order to build the resources in a single walk.
 */
#include "StringTable.h"

#include "ByteWriter.h"

namespace rcc {

void StringTable::Add(uint16_t language, uint16_t id, std::u16string text, const SourcePos& pos)
{
  if (text.size() > 0xFFFF)
    throw CompileError(pos, "string " + std::to_string(id) + " is longer than 65535 characters");
  auto [it, inserted] = strings_.emplace(std::make_pair(language, id), Entry{std::move(text), pos});
  if (!inserted)
    throw CompileError(pos,
                       "duplicate string id " + std::to_string(id) + " (first at " + it->second.pos.Describe() + ")");
}

std::vector<Resource> StringTable::Bundles() const
{
  std::vector<Resource> out;
  auto it = strings_.begin();
  while (it != strings_.end()) {
    uint16_t language = it->first.first;
    // Ids 17 and 20 give bundle 1, named 2, with text in slots 1 and 4 and zero lengths elsewhere.
    // The string at the iterator belongs to this bundle, so each round consumes at least one.
    uint32_t bundle = it->first.second / 16u;
    Resource r;
    r.type = ResourceId::Ordinal(kRtString);
    r.name = ResourceId::Ordinal(static_cast<uint16_t>(bundle + 1));
    r.language = language;
    r.pos = it->second.pos;
    ByteWriter w;
    for (uint32_t k = 0; k < 16; ++k) {
      uint16_t id = static_cast<uint16_t>(bundle * 16 + k);
      if (it != strings_.end() && it->first.first == language && it->first.second == id) {
        w.U16(static_cast<uint16_t>(it->second.text.size()));
        for (char16_t c : it->second.text)
          w.U16(c);
        ++it;
      } else {
        w.U16(0);
      }
    }
    r.data = w.Take();
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace rcc
