/*
 * Draws a trace as a bitmap and can set a small extent table beneath it. Rendering happens in
 * Print, not in the constructor, so the renderer, trace and units held by reference must still
 * exist then; the parameters are a copy. The image is placed first, and its end position is where
 * the table starts.
 */
#include "tracereport/TracePlot.h"

#include <cmath>
#include <memory>

#include "rengine/Image.h"
#include "tracerender/TraceRenderer.h"
#include "tracereport/AssertionError.h"
#include "tracereport/PlotInfoTable.h"

namespace treport {

TracePlot::TracePlot(TraceRenderer& renderer, const PlottingParameters& parameters, const TSorData& trace,
                     TLenUnit& units)
    : _renderer(renderer), _trace(trace), _units(units), _plottingParameters(parameters)
{
  TREPORT_CHECK(_plottingParameters.resolution > 0);
}

std::pair<int, int> TracePlot::BitmapSize(unsigned resolution, double aspect, double bandWidth)
{
  const double w = bandWidth;
  // The band width cancels out, leaving x = sqrt(resolution * aspect), but it must not be zero.
  // For 100000 pixels at aspect 2.6, x is 509.9 and the height 196.1, truncated to 509 by 196.
  const double h = w * 1.0 / aspect;
  const double x = std::sqrt(resolution * w / h);
  return {static_cast<int>(x), static_cast<int>(resolution / x)};
}

void TracePlot::Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
                      const rengine::PageContext& context)
{
  const std::pair<int, int> size =
      BitmapSize(_plottingParameters.resolution, _plottingParameters.aspect, area.right - area.left);
  RenderedTrace rendered;
  _renderer.RenderTrace(size.first, size.second, _plottingParameters.unitsPerDivision, _trace, _units, rendered);
  const ImageData& image = rendered.image;
  // The renderer decides the image; a wrong byte count is its fault and
  // fails the report instead of the process.
  TREPORT_CHECK(image.GetWidth() > 0 && image.GetHeight() > 0 &&
                image.GetData().size() == static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3);
  auto data = std::make_shared<const ImageData>(image.GetData(), image.GetWidth(), image.GetHeight(), 24);
  rengine::PrintResult imageResult;
  rengine::Image(data).PrintAt(imageResult, proxy, area, context);
  rengine::PagePosition end = imageResult.end;
  if (rendered.hasMetrics && _plottingParameters.showPlotInformation) {
    PlotInfoTable info(rendered.metrics, _units);
    rengine::PrintResult infoResult;
    info.PrintAt(infoResult, proxy, rengine::PrintArea{end, area.left, area.right}, context);
    // Without the table, the end stays that of the image.
    end = infoResult.end;
  }
  result = rengine::PrintResult{area.start, area.left, end, area.right};
}

}  // namespace treport
