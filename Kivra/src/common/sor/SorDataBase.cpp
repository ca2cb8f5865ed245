/*
 * Reads a trace file block by block as its map lists them, and writes the blocks back behind a
 * newly built map. m_Blocks holds plain pointers in file order: the standard blocks belong to the
 * derived class, the unknown ones to m_SpecialBlocks. After a read the stored checksum is compared
 * with the bytes, and onBlocksLoaded lets the derived class work out its values. Size counting,
 * copying between containers and the checksum comparison reuse the same block writing, so they
 * follow the real file layout.
 */
#include "common/sor/SorDataBase.h"

#include <algorithm>
#include <vector>

#include "common/sor/DiskSorFile.h"
#include "common/sor/MemorySorFile.h"
#include "common/sor/SorBlockCrc.h"
#include "common/sor/SorFileException.h"
#include "common/sor/SorFileState.h"
#include "common/sor/VirtualSorFile.h"
#include "common/sor/crcutils.h"
#include "common/util/KivraAssert.h"
#include "standin/path.h"
#include "standin/replacing_file.h"

namespace Quendor::Sor {

bool SorDataBase::isMandatoryBlock(const std::string& id)
{
  // These ids enter the map even when their block is empty; other blocks are then left out.
  static const char* const kMandatory[] = {"Map", "GenParams", "SupParams", "FxdParams", "Cksum"};
  return std::any_of(std::begin(kMandatory), std::end(kMandatory), [&](const char* m) { return id == m; });
}

SorBlock* SorDataBase::getBlock(const std::string& id) const
{
  for (SorBlock* block : m_Blocks)
    if (block->getID() == id)
      return block;
  return nullptr;
}

void SorDataBase::addBlock(SorBlock& block)
{
  const std::string id = block.getID();
  // Ids must be unique because getBlock returns the first match, and the map is built anew for
  // each write instead of being listed.
  if (!KIVRA_ASSERT(id != SorBlockMap::BlockID && getBlock(id) == nullptr, "sordatabase"))
    return;
  // Blocks added later, such as unknown ones met during a read, go in before Cksum, which has to
  // stay last.
  if (!m_Blocks.empty() && m_Blocks.back()->getID() == "Cksum")
    m_Blocks.insert(m_Blocks.end() - 1, &block);
  else
    m_Blocks.push_back(&block);
}

SorBlockSpecial& SorDataBase::addSpecialBlock(const SorBlockSpecial& block)
{
  // Each copy lives on the heap, so the pointer in m_Blocks stays valid when m_SpecialBlocks
  // grows.
  m_SpecialBlocks.push_back(std::make_unique<SorBlockSpecial>(block));
  SorBlockSpecial& added = *m_SpecialBlocks.back();
  addBlock(added);
  return added;
}

void SorDataBase::clearSpecialBlocks()
{
  // The pointers leave m_Blocks before their owners are destroyed, or the list would point to
  // freed blocks.
  for (const auto& special : m_SpecialBlocks)
    m_Blocks.erase(std::remove(m_Blocks.begin(), m_Blocks.end(), special.get()), m_Blocks.end());
  m_SpecialBlocks.clear();
}

void SorDataBase::read(SorFile& file, const ReadErrorPolicy& policy)
{
  clearSpecialBlocks();
  m_Checksum = SorChecksumCheck();
  const uint64_t p0 = file.tell();
  SorBlockMap map;
  map.read(file, kStandardMaxRevision);
  // Entry 0 is the map itself, and its revision counts as the file's.
  m_FileRevision = map.getElement(0).revision;
  uint64_t p = p0 + map.getMapSize();
  uint64_t checksumAt = 0;
  for (size_t i = 1; i < map.getCount(); ++i) {
    const SorBlockMapElement& entry = map.getElement(i);
    if (entry.size == 0)
      continue;
    // Offsets are running sums of the map's sizes, not of the bytes a block consumed: with a map
    // of 200 bytes and a first block of 60, the second starts at 260 even if the first failed to
    // parse.
    const uint64_t offset = p;
    p += entry.size;
    // The value is the last two bytes of the entry; a smaller entry cannot hold one.
    if (entry.id == SorBlockCrc::BlockID && entry.size >= 2)
      checksumAt = p - 2;
    // The map is not a block of its own list: such an entry is skipped.
    if (entry.id == SorBlockMap::BlockID)
      continue;
    try {
      file.seekForRead(offset);
      SorBlock* block = getBlock(entry.id);
      if (block == nullptr)
        block = &addSpecialBlock(SorBlockSpecial(entry.id, entry.size));
      block->setRevision(entry.revision);
      block->onRevisionChanged(entry.revision);
      block->read(file, entry.revision);
    } catch (const SorFileException&) {
      // A tolerated failure ends only this block, since p already points at the next one.
      if (policy.isFatal(entry.id))
        throw;
    }
  }
  if (checksumAt > p0)
    checkChecksum(file, p0, checksumAt);
  onBlocksLoaded();
}

void SorDataBase::checkChecksum(SorFile& file, uint64_t mapStart, uint64_t valueAt)
{
  SorFileState state(file);
  try {
    file.seekForRead(mapStart);
    // Both start values are carried through one pass over the bytes from the map up to the value.
    uint16_t fromFfff = 0xFFFF;
    uint16_t fromZero = 0;
    std::vector<uint8_t> chunk(64 * 1024);
    for (uint64_t left = valueAt - mapStart; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      file.readBytes(chunk.data(), n);
      updateCrc16(fromFfff, chunk.data(), n);
      updateCrc16(fromZero, chunk.data(), n);
      left -= n;
    }
    uint16_t stored = 0;
    // The loop consumed exactly the bytes before the value, so the file now stands on it.
    file.read(stored);
    m_Checksum = {true, stored, fromFfff, fromZero};
  } catch (const SorFileException&) {
    m_Checksum.cutShort = true;  // the value lies beyond the data
    return;
  }
  auto* block = dynamic_cast<SorBlockCrc*>(getBlock(SorBlockCrc::BlockID));
  if (block == nullptr || !m_Checksum.differs())
    return;
  // The CRC a write of the trace as read reaches: the value a fresh write
  // stores last.
  block->keepStored = false;
  MemorySorFile memory;
  write(memory, m_FileRevision);
  const std::vector<uint8_t>& bytes = memory.buffer();
  if (bytes.size() < 2)
    return;
  // The low byte comes first: 0x34, 0x12 gives 0x1234.
  block->unchangedCrc = static_cast<uint16_t>(bytes[bytes.size() - 2] | (bytes[bytes.size() - 1] << 8));
  block->keepStored = true;
}

void SorDataBase::read(const std::u16string& path, const ReadErrorPolicy& policy)
{
  DiskSorFile file(path, false);
  read(file, policy);
}

SorBlockMap SorDataBase::buildMap(uint16_t revision) const
{
  SorBlockMap map;
  map.setRevision(revision);
  map.onRevisionChanged(revision);
  for (const SorBlock* block : m_Blocks) {
    const std::string id = block->getID();
    if (!isMandatoryBlock(id) && block->isEmpty())
      continue;
    // Dividing by 100 gives the major revision: in a file at 100 a block at 200 drops to 100,
    // while in a file at 200 a block at 201 keeps its own.
    uint16_t v = block->getRevision();
    // Never a higher major revision than the file.
    if (revision / 100 < v / 100)
      v = revision;
    // A block read at a later minor revision than its class knows holds only
    // the fields of its own layout: it is written at that layout's revision.
    v = std::min(v, block->getMaxRevision());
    // The size must be taken at the revision the block is written with, since a reader finds the
    // later blocks by adding up these sizes.
    map.addBlock(id, v, block->getSize(v));
  }
  return map;
}

void SorDataBase::write(SorFile& file, uint16_t revision) const
{
  const SorBlockMap map = buildMap(revision);
  map.write(file, revision);
  for (size_t i = 1; i < map.getCount(); ++i) {
    const SorBlockMapElement& entry = map.getElement(i);
    // The map was built from m_Blocks, so getBlock finds each id.
    getBlock(entry.id)->write(file, entry.revision);
  }
}

void SorDataBase::write(const std::u16string& path) const
{
  // The whole file in memory first: it replaces the old one only once
  // written, synced and closed.
  MemorySorFile file;
  write(file, m_FileRevision);
  const std::vector<uint8_t>& bytes = file.buffer();
  if (!win::WriteFileReplacing(win::ToHostPath(path).string(), bytes.data(), bytes.size()))
    throw SorFileException("File write error");
}

uint64_t SorDataBase::getFileSize() const
{
  VirtualSorFile counter;
  write(counter, m_FileRevision);
  return counter.tell();
}

void SorDataBase::assign(const SorDataBase& other)
{
  if (&other == this)
    return;
  m_FileRevision = other.m_FileRevision;
  clearSpecialBlocks();
  for (const SorBlock* source : other.m_Blocks) {
    const uint16_t revision = source->getRevision();
    SorBlock* target = getBlock(source->getID());
    if (target != nullptr) {
      // The block travels as bytes, written and read at the same revision so that both sides use
      // one layout.
      MemorySorFile memory;
      source->write(memory, revision);
      memory.seek(0);
      target->read(memory, revision);
      target->setRevision(revision);
      // Reading can mark a block as present, so the source's empty state is restored afterwards.
      target->setPresent(!source->isEmpty());
    } else {
      MemorySorFile memory;
      source->write(memory, revision);
      // A block with no counterpart here arrives as raw bytes, whatever its type in the source.
      SorBlockSpecial special(source->getID(), memory.buffer().size());
      special.m_Data = memory.buffer();
      special.setRevision(revision);
      addSpecialBlock(special);
    }
  }
  onBlocksLoaded();
}

}  // namespace Quendor::Sor
