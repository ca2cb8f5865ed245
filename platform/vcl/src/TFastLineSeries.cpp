/*
 * Draws a chart series as a line with its marks on top, and reports a change of the pen as a
 * change of the series.
 */
#include "vcl/TFastLineSeries.h"

namespace vcl {

TFastLineSeries::TFastLineSeries(TComponent* AOwner) : TChartSeries(AOwner)
{
  linePen_.OnChange = [this](TObject*) { Changed(); };
}

void TFastLineSeries::DrawValues(TCanvas* canvas)
{
  DrawLine(canvas, &linePen_);
  DrawMarks(canvas);
}

}  // namespace vcl
