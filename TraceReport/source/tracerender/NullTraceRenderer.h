// Draws nothing: a 1 x 1 black image without metrics.
#pragma once

#include "tracerender/TraceRenderer.h"

namespace treport {

// Every request ends in the same Fill, so size, units and traces have no effect on the image.
class NullTraceRenderer : public TraceRenderer {
public:
  void RenderTrace(int, int, bool, const TSorData&, TLenUnit&, RenderedTrace& result) override { Fill(result); }
  void RenderBidir(int, int, bool, const TSorData&, const TSorData&, TLenUnit&, RenderedTrace& result) override
  {
    Fill(result);
  }
  void RenderTraces(int, int, bool, std::vector<const TSorData*>, TLenUnit&, RenderedTrace& result) override
  {
    Fill(result);
  }

private:
  // Replaces whatever the result held, so metrics from an earlier rendering do not survive.
  static void Fill(RenderedTrace& result);
};

}  // namespace treport
