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

}  // namespace reportscreen
