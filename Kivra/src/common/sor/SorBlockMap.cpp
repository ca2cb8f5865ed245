/*
 * Builds, reads and writes the list of blocks. Element 0, the map's own entry, exists from
 * construction on, and the other methods index it without a check.
 */
#include "common/sor/SorBlockMap.h"

#include "common/sor/SorFileException.h"
#include "common/util/KivraAssert.h"

namespace Quendor::Sor {

SorBlockMap::SorBlockMap()
{
  m_Blocks.push_back(SorBlockMapElement{});
  m_Blocks[0].id = BlockID;
  m_Blocks[0].revision = m_Revision;
  m_Blocks[0].size = getSize(m_Revision);
}

void SorBlockMap::addBlock(const std::string& id, uint16_t revision, uint64_t size)
{
  // The map already has its entry at index 0, so a second one is refused.
  if (!KIVRA_ASSERT(id != BlockID, "sorblockmap"))
    return;
  SorBlockMapElement element;
  element.id = id;
  element.revision = revision;
  element.size = size;
  m_Blocks.push_back(element);
  // Each added entry makes the map longer, so its own size is worked out again.
  m_Blocks[0].size = getSize(m_Revision);
}

void SorBlockMap::readBody(SorFile& file, uint16_t)
{
  m_Blocks.resize(1);
  m_Blocks[0].id = BlockID;
  uint16_t revision = 0;
  file.read(revision);
  m_Blocks[0].revision = revision;
  m_Revision = revision;
  onRevisionChanged(revision);
  // Only the hundreds count: a maximum of 200 accepts 250 (2 against 2) and refuses 300.
  if (getMaxRevision() / 100 < revision / 100)
    throw SorFileException("Block ID error");
  uint32_t mapSize = 0;
  file.read(mapSize);
  m_Blocks[0].size = mapSize;
  uint16_t count = 0;
  file.read(count);
  // The count includes the map itself, so 5 means four entries follow; 0 or 1 adds none.
  for (uint16_t i = 1; i < count; ++i) {
    m_Blocks.emplace_back();
    m_Blocks.back().read(file);
  }
}

void SorBlockMap::writeBody(SorFile& file, uint16_t revision) const
{
  file.write(revision);
  file.write(static_cast<uint32_t>(m_Blocks[0].size));
  file.write(static_cast<uint16_t>(m_Blocks.size()));
  for (size_t i = 1; i < m_Blocks.size(); ++i)
    m_Blocks[i].write(file);
}

void SorBlockMap::dump(std::ostream& out) const
{
  out << "Map Block" << std::endl;
  for (const auto& element : m_Blocks)
    element.dump(out);
}

}  // namespace Quendor::Sor
