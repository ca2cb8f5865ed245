// Fuzz target of the remote callers' input blocks: the bytes as the block of
// each call. A block that parses names only bytes within it, and the answer
// block it sizes stays within the limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "RapiInput.h"

using namespace rapiext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // A copy of exactly the block, so that a read past it is seen.
  const std::vector<uint8_t> block(data, data + size);
  const uint8_t* in = block.empty() ? nullptr : block.data();

  int32_t count = 0;
  const uint8_t* bytes = nullptr;
  if (ParseWriteBlock(in, size, count, bytes)) {
    if (count < 0 || bytes < in || bytes + count > in + size)
      std::abort();
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
      sum = static_cast<uint8_t>(sum + bytes[i]);
  }
  size_t answerSize = 0;
  if (ParseReadBlock(in, size, count, answerSize)) {
    if (answerSize < 4 || answerSize > 4 + static_cast<size_t>(kMaxInArray))
      std::abort();
    const size_t wanted = count < 0 ? static_cast<size_t>(-static_cast<int64_t>(count)) : static_cast<size_t>(count);
    if (answerSize != 4 + wanted)
      std::abort();
  }
  int32_t value = 0;
  (void)ParseConnectBlock(in, size, value);
  (void)ParseLedBlock(in, size, value);
  return 0;
}
