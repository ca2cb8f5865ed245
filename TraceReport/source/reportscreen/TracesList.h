// The traces of one report: each parsed trace with its name and renderer,
// in the order added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MfcTraceRenderer/MfcTraceRenderer.h"
#include "sor/TSorData.h"
#include "tracereport/TraceItem.h"

namespace reportscreen {

class TracesList {
public:
  // Parses the bytes of one trace file and appends it under a copy of name;
  // false (and no change) when they do not read as a trace. Throws only
  // when memory for the list itself runs out.
  bool Add(const uint8_t* bytes, size_t length, const char* name);

  std::vector<std::unique_ptr<TSorData>>& Traces() { return _traces; }
  const treport::TraceItems& Items() const { return _items; }

private:
  std::vector<std::unique_ptr<TSorData>> _traces;
  std::vector<std::unique_ptr<treport::MfcTraceRenderer>> _renderers;
  treport::TraceItems _items;
};

// The trace in bytes, or null when they do not read cleanly (a non-zero
// stream status or an exception of the reader).
std::unique_ptr<TSorData> ParseSorBytes(const uint8_t* bytes, size_t length);
// Writes the trace into memory as the trace file writer does; the bytes
// (empty when the stream fails).
std::vector<uint8_t> SerializeSorData(TSorData& trace);

}  // namespace reportscreen
