// Points of a curve: (km, dB) in ascending distance, from a whole trace
// (CTraceCurveDataProvider) or from its view span (CSpanCurveDataProvider).
#pragma once

#include <utility>
#include <vector>

#include "Plot.h"

class TSorData;

namespace treport {

struct CurvePoint {
  float x;  // km
  float y;  // dB
};

class CPlotCurveDataProvider {
public:
  explicit CPlotCurveDataProvider(const TSorData& trace) : _trace(trace) {}
  virtual ~CPlotCurveDataProvider() = default;
  const std::vector<CurvePoint>& GetPoints() const { return _points; }
  virtual std::pair<int, int> GetIndexRange(const PlotWindow& window) const = 0;
  std::pair<float, float> GetDistanceRange() const;
  std::pair<float, float> GetLevelRange() const;
  float GetLevelAtDistance(float km) const;

protected:
  // Points first .. last of the trace, spaced evenly by the first group.
  void BuildPoints(int first, int last);
  const TSorData& _trace;
  float _origin;
  float _spacing;
  std::vector<CurvePoint> _points;
};

class CTraceCurveDataProvider : public CPlotCurveDataProvider {
public:
  explicit CTraceCurveDataProvider(const TSorData& trace);
  std::pair<int, int> GetIndexRange(const PlotWindow& window) const override;
};

class CSpanCurveDataProvider : public CPlotCurveDataProvider {
public:
  explicit CSpanCurveDataProvider(const TSorData& trace);
  std::pair<int, int> GetIndexRange(const PlotWindow& window) const override;

private:
  int _first = 0;
  int _last = 0;
};

}  // namespace treport
