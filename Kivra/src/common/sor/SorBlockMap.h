// The Map block: the list of the file's blocks with revisions and sizes;
// element 0 describes the map itself.
#pragma once

#include <vector>

#include "common/sor/SorBlock.h"
#include "common/sor/SorBlockMapElement.h"

namespace Quendor::Sor {

class SorBlockMap : public SorBlock {
public:
  static constexpr const char* BlockID = "Map";

  SorBlockMap();

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;
  void onRevisionChanged(uint16_t revision) override { m_Blocks[0].revision = revision; }

  void addBlock(const std::string& id, uint16_t revision, uint64_t size);
  uint64_t getMapSize() const { return m_Blocks[0].size; }
  size_t getCount() const { return m_Blocks.size(); }
  const SorBlockMapElement& getElement(size_t index) const { return m_Blocks.at(index); }

private:
  std::vector<SorBlockMapElement> m_Blocks;
};

}  // namespace Quendor::Sor
