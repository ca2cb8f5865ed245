// The trace plot's grid and scale labels: dashed grid lines in the colour
// scheme's grid colour across both axes, and the distance and level labels
// along the bottom and the left edge.
#pragma once

#include <afxwin.h>

#include <memory>
#include <vector>

class CAppConfig;
class TLenUnit;

struct PlotScaleStyle {
  PlotScaleStyle();
  PlotScaleStyle(const PlotScaleStyle&) = delete;
  PlotScaleStyle& operator=(const PlotScaleStyle&) = delete;

  // Pixel distance between two lines or labels over a range of width pixels.
  double PixelStep(int width) const;

  bool drawBorderLines = false;
  bool fixedPixelStep = false;
  int pixelStep = 1;
  int divisions = 9;
  int dashCount = 49;
  int dashLength = 2;
  std::unique_ptr<CPen> pen;
  bool visible = true;
  CFont labelFont;
};

class CPlotScales {
public:
  // The grid pen is the plot drawing settings' one (dashed, one pixel);
  // the length unit converts the distance labels.
  CPlotScales(CAppConfig& config, const CPen& gridPen, TLenUnit& lengthUnit);
  CPlotScales(const CPlotScales&) = delete;
  CPlotScales& operator=(const CPlotScales&) = delete;
  ~CPlotScales();

  // Distances xFrom..xTo in km, levels yFrom..yTo in dB.
  void Draw(CDC& dc, int left, int top, int right, int bottom, double xFrom, double xTo, double yFrom, double yTo,
            bool showLabels);
  void SetPenFromSettings(PlotScaleStyle& style);

  // Decimals of the labels for a value step: a step of 0 (an empty range)
  // gets none rather than the logarithm of 0.
  static int LabelDecimals(double valueStep);
  // Where a style draws its lines over the pixels [a, b).
  static std::vector<int> GridPositions(const PlotScaleStyle& style, int a, int b);
  struct Label {
    int pixel;
    double value;
  };
  // The labels over [a, b) for the values vFrom..vTo, and their decimals.
  static std::vector<Label> LabelPoints(const PlotScaleStyle& style, int a, int b, double vFrom, double vTo,
                                        int& decimals);

  std::unique_ptr<PlotScaleStyle> horizontalLinesStyle;
  std::unique_ptr<PlotScaleStyle> verticalLinesStyle;

private:
  enum class Direction { Vertical, Horizontal };
  void DrawGrid(CDC& dc, PlotScaleStyle& style, Direction direction, int a, int b, int from, int to);
  void DrawLine(CDC& dc, PlotScaleStyle& style, int x1, int y1, int x2, int y2);
  void DrawLabels(CDC& dc, PlotScaleStyle& style, Direction direction, int a, int b, int at, double vFrom, double vTo,
                  bool inLengthUnit);

  CAppConfig& config;
  const CPen& gridPen;
  TLenUnit& lengthUnit;
};
