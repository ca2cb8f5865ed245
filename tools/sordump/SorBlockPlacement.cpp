/*
 * Adds up the Map's block sizes into a running offset and compares the bytes there with each
 * identifier, stopping at the first mismatch.
 */
#include "SorBlockPlacement.h"

#include <cstring>

std::string FirstMisplacedBlock(const std::vector<uint8_t>& file, uint16_t mapRevision, uint64_t mapSize,
                                const std::vector<SorListedBlock>& blocks)
{
  // Issue 1 files carry no identifiers.
  if (mapRevision < 200)
    return {};
  uint64_t offset = mapSize;
  for (const SorListedBlock& block : blocks) {
    if (block.size == 0)
      continue;
    const uint64_t at = offset;
    offset += block.size;
    // The identifier and its NUL.
    const uint64_t length = block.id.size() + 1;
    if (length > block.size)
      return block.id;
    // The first test keeps the subtraction from wrapping when the block starts past the file's
    // end.
    if (at > file.size() || file.size() - at < length)
      return block.id;
    if (std::memcmp(file.data() + at, block.id.c_str(), length) != 0)
      return block.id;
  }
  return {};
}
