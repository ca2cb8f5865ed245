#include "vcl/TFastLineSeries.h"

#include <vector>

#include "vcl/TCanvas.h"

namespace vcl {

TFastLineSeries::TFastLineSeries(TComponent* AOwner) : TChartSeries(AOwner)
{
  linePen_.OnChange = [this](TObject*) { Changed(); };
}

void TFastLineSeries::DrawValues(TCanvas* canvas)
{
  const int count = Count();
  if (linePen_.Visible() && count > 1) {
    canvas->Pen()->Assign(&linePen_);
    canvas->Pen()->SetColor(SeriesColor());
    canvas->Pen()->SetMode(pmCopy);
    std::vector<TPoint> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      points.emplace_back(CalcXPos(i), CalcYPos(i));
    canvas->Polyline(points);
  }
  DrawMarks(canvas);
}

}  // namespace vcl
