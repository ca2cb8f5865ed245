#include "reportscreen/TracesList.h"

#include "sor/SorBytes.h"

namespace reportscreen {

bool TracesList::Add(const uint8_t* bytes, size_t length, const char* name)
{
  std::unique_ptr<TSorData> trace = ReadSorBytes(bytes, length);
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
