// Draws the trace plots into a 32-bit memory bitmap and hands them out as
// 24-bit RGB images with the plot's window.
#pragma once

#include "tracerender/TraceRenderer.h"

namespace treport {

class CSorDataPlot;

class MfcTraceRenderer : public TraceRenderer {
public:
  // Largest image drawn, in pixels; bigger requests give an empty image.
  static constexpr long long MaxPixels = 64LL * 1024 * 1024;

  void RenderTrace(int width, int height, bool unitsPerDivision, const TSorData& trace, TLenUnit& units,
                   RenderedTrace& result) override;
  void RenderBidir(int width, int height, bool unitsPerDivision, const TSorData& first, const TSorData& second,
                   TLenUnit& units, RenderedTrace& result) override;
  void RenderTraces(int width, int height, bool unitsPerDivision, std::vector<const TSorData*> traces, TLenUnit& units,
                    RenderedTrace& result) override;

private:
  static void DrawToImage(CSorDataPlot& plot, int width, int height, RenderedTrace& result);
};

}  // namespace treport
