/*
 * Frames the blocks' own readBody() and writeBody() with the id header and revision rules; size
 * and copy both go through write(), so they follow the same format.
 */
#include "common/sor/SorBlock.h"

#include "common/sor/MemorySorFile.h"
#include "common/sor/SorFileException.h"
#include "common/sor/SorFileState.h"
#include "common/sor/VirtualSorFile.h"

namespace Quendor::Sor {

void SorBlock::read(SorFile& file, uint16_t revision)
{
  // Only the hundreds count: for a maximum of 209, revision 210 is still read and 300 is skipped
  // without touching the stream.
  if (revision / 100 > getMaxRevision() / 100)
    return;
  if (!isRaw())
    readHeader(file);
  readBody(file, revision);
}

void SorBlock::readHeader(SorFile& file)
{
  SorFileState state(file);
  try {
    std::string id;
    file.readString(id);
    if (id == getID())
      state.commit();
  } catch (const SorFileException&) {}
}

void SorBlock::write(SorFile& file, uint16_t revision) const
{
  // Revisions below 200 carry no id header.
  if (!isRaw() && revision >= 200)
    file.writeString(getID());
  writeBody(file, revision);
}

uint64_t SorBlock::getSize(uint16_t revision) const
{
  VirtualSorFile counter;
  write(counter, revision);
  return counter.tell();
}

void SorBlock::copyTo(SorBlock& target) const
{
  MemorySorFile memory;
  write(memory, m_Revision);
  memory.seek(0);
  target.read(memory, m_Revision);
}

}  // namespace Quendor::Sor
