// One trace of a report: the parsed trace, its name and its renderer (all
// owned elsewhere).
#pragma once

#include <string>
#include <vector>

class TSorData;

namespace treport {

class TraceRenderer;

struct TraceItem {
  const TSorData* trace = nullptr;
  std::string name;
  TraceRenderer* renderer = nullptr;
};

using TraceItems = std::vector<TraceItem>;

}  // namespace treport
