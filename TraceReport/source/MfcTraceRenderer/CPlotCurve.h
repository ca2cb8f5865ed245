// A curve of a data provider's points, thinned to one minimum and one
// maximum per pixel column when there are more points than columns, shifted
// down by a level and mirrored about a distance on request.
#pragma once

#include <memory>
#include <vector>

#include "CPlotCurveDataProvider.h"
#include "IPlottable.h"

namespace treport {

class CPlotCurve : public IPlottable {
public:
  CPlotCurve(std::unique_ptr<CPlotCurveDataProvider> provider, COLORREF colour, float levelShift, float mirrorPosition);
  void Draw(const Plot& plot, HDC dc) override;

  // The device points for the plot's window and rectangle (also kept as the
  // points of the last draw).
  const std::vector<POINT>& BuildDevicePoints(const Plot& plot);
  const std::vector<POINT>& GetDevicePoints() const { return _devicePoints; }
  const CPlotCurveDataProvider& Provider() const { return *_provider; }

private:
  void Thin(const Plot& plot, const std::vector<CurvePoint>& p, int first, int oneAfterLastPoint);

  COLORREF _colour;
  float levelShift;
  float _mirrorPosition;
  std::unique_ptr<CPlotCurveDataProvider> _provider;
  std::vector<POINT> _devicePoints;
};

}  // namespace treport
