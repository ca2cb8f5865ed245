// The picture of a trace across its band and, in the full report, the
// plot's extent under it.
#pragma once

#include <utility>

#include "rengine/Printable.h"
#include "tracereport/PlottingParameters.h"

class TSorData;
class TLenUnit;

namespace treport {

class TraceRenderer;

class TracePlot : public rengine::Printable {
public:
  TracePlot(TraceRenderer& renderer, const PlottingParameters& parameters, const TSorData& trace, TLenUnit& units);
  void Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
             const rengine::PageContext& context) override;

  // Bitmap size in pixels for a band of the given width in points.
  static std::pair<int, int> BitmapSize(unsigned resolution, double aspect, double bandWidth);

private:
  TraceRenderer& _renderer;
  const TSorData& _trace;
  TLenUnit& _units;
  PlottingParameters _plottingParameters;
};

}  // namespace treport
