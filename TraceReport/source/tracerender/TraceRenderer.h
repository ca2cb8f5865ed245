// Turns one trace, a pair or a set of traces into a 24-bit image.
#pragma once

#include <vector>

#include "tracerender/RenderedTrace.h"

class TSorData;
class TLenUnit;

namespace treport {

class TraceRenderer {
public:
  virtual ~TraceRenderer() = default;
  virtual void RenderTrace(int width, int height, bool unitsPerDivision, const TSorData& trace, TLenUnit& units,
                           RenderedTrace& result) = 0;
  virtual void RenderBidir(int width, int height, bool unitsPerDivision, const TSorData& first, const TSorData& second,
                           TLenUnit& units, RenderedTrace& result) = 0;
  virtual void RenderTraces(int width, int height, bool unitsPerDivision, std::vector<const TSorData*> traces,
                            TLenUnit& units, RenderedTrace& result) = 0;
};

}  // namespace treport
