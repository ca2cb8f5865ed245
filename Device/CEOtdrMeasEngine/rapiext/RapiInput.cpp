/*
 * Takes the blocks of remote calls apart in place, without copying or allocating. The parsers
 * check the size before they call Get32, which checks nothing itself. A pointer they hand out lies
 * in the caller's block and lives as long as that block. After false the outputs must not be used,
 * though count may already have been overwritten.
 */
#include "RapiInput.h"

#include <cstring>
#include <limits>

namespace rapiext {

int32_t Get32(const uint8_t* p)
{
  const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

bool ParseWriteBlock(const uint8_t* in, size_t size, int32_t& count, const uint8_t*& bytes)
{
  if (!in || size < 4)
    return false;
  count = Get32(in);
  // The sign is tested first because a negative count would turn huge in the cast. An 8-byte block
  // may announce at most 4 bytes.
  if (count < 0 || static_cast<size_t>(count) > size - 4)
    return false;
  bytes = in + 4;
  return true;
}

bool ParseReadBlock(const uint8_t* in, size_t size, int32_t& count, size_t& answerSize)
{
  if (!in || size < 4)
    return false;
  count = Get32(in);
  // This one value has no positive counterpart in 32 bits, so negating it would overflow.
  if (count == std::numeric_limits<int32_t>::min())
    return false;
  const int32_t wanted = count < 0 ? -count : count;
  if (wanted > kMaxInArray)
    return false;
  answerSize = 4 + static_cast<size_t>(wanted);
  return true;
}

bool ParseConnectBlock(const uint8_t* in, size_t size, int32_t& param)
{
  if (!in || size < 1)
    return false;
  const void* nul = std::memchr(in, 0, size - 1);
  if (!nul)
    return false;
  const size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - in);
  // For "COM1" the name length is 4, so the block needs 13 bytes and the parameter starts at
  // offset 9.
  if (size < nameLength + 9)
    return false;
  param = Get32(in + nameLength + 5);
  return true;
}

bool ParseLedBlock(const uint8_t* in, size_t size, int32_t& state)
{
  if (!in || size < 4)
    return false;
  state = Get32(in);
  return true;
}

}  // namespace rapiext
