#include "sor/SorBytes.h"

#include <limits>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

std::unique_ptr<TSorData> ReadSorBytes(const uint8_t* bytes, size_t length)
{
  if (!bytes || length == 0 || length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return nullptr;
  TSorFile stream("m");
  stream.LoadBuffer(static_cast<int32_t>(length), bytes);
  auto trace = std::make_unique<TSorData>();
  trace->CreateBlocks();
  try {
    trace->Read(stream);
  } catch (...) {
    // The reader gives up on impossible counts by throwing: not a trace.
    return nullptr;
  }
  if (stream.GetStatus() != 0)
    return nullptr;
  return trace;
}

std::vector<uint8_t> WriteSorBytes(TSorData& trace)
{
  TSorFile stream("m");
  trace.Write(stream);
  if (stream.GetStatus() != 0 || !stream.GetBuffer() || stream.GetBufferSize() <= 0)
    return {};
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}
