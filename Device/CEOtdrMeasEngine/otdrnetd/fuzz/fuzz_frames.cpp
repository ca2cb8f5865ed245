// Fuzz target of the Bluetooth bridge's chunk handling: the bytes are the
// chunks a peer sends, each a length byte and that many bytes, and go to
// the bridge as its receive loop hands them over, with no port behind it and
// a peer that is gone. Whatever they hold, frame or payload, nothing may
// read outside the chunk.
#include <cstdint>
#include <vector>

#include "OtdrBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static OtdrBridge bridge;
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at++];
    const size_t n = length < size - at ? length : size - at;
    // A copy of exactly the chunk, so that a read past it is seen.
    std::vector<char> chunk(data + at, data + at + n);
    if (n > 0)
      bridge.HandleChunk(INVALID_SOCKET, chunk.data(), static_cast<int>(n));
    at += n;
  }
  return 0;
}
