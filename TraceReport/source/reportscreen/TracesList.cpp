#include "TracesList.h"

#include <limits>

namespace reportscreen {

std::unique_ptr<TSorData> ParseSorBytes(const uint8_t* bytes, size_t length)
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

std::vector<uint8_t> SerializeSorData(TSorData& trace)
{
  TSorFile stream("m");
  trace.Write(stream);
  if (stream.GetStatus() != 0 || !stream.GetBuffer() || stream.GetBufferSize() <= 0)
    return {};
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

bool TracesList::Add(const uint8_t* bytes, size_t length, const char* name)
{
  std::unique_ptr<TSorData> trace = ParseSorBytes(bytes, length);
  if (!trace)
    return false;
  auto renderer = std::make_unique<treport::MfcTraceRenderer>();
  treport::TraceItem item{trace.get(), name ? name : "", renderer.get()};
  // Room first, so that the three sequences grow together or not at all.
  _traces.reserve(_traces.size() + 1);
  _renderers.reserve(_renderers.size() + 1);
  _items.reserve(_items.size() + 1);
  _traces.push_back(std::move(trace));
  _renderers.push_back(std::move(renderer));
  _items.push_back(std::move(item));
  return true;
}

}  // namespace reportscreen
