// An axis of a chart: its range (automatic from the series, or fixed), the
// step of its labels, the labels' texts and angle, grid lines, a title, and
// the conversion between values and pixels.
//
// Range: an automatic end takes the smallest or largest value of the active
// series on the axis (a range of one value is widened by 1 on each side).
// SetMinMax fixes both ends. Labels stand at the whole multiples of the
// step inside the range. The step is Increment when the labels fit at that
// spacing, else the next larger step that is a multiple of it (on a
// date-time axis from the steps 1, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min,
// 1, 2, 3, 6, 12 h, 1, 2, 7 days, then 1-2-5 multiples of days); with
// Increment 0 the smallest such step whose labels fit. Labels fit when
// neighbours keep 4 pixels apart along the axis.
//
// An axis shows dates and times when a series on it keeps date-time values
// (XValues()->SetDateTime for the bottom axis): DateTimeFormat formats the
// labels, or, while it is empty, "hh:nn:ss" for steps under a minute,
// "hh:nn" under a day and the short date format above. A format without a
// time part (no h, n, s, z, t or c) keeps the step at a day or more.
//
// Pixel positions (IStartPos, IEndPos, PosAxis, CalcPosValue) are those of
// the chart's last drawing.
#pragma once

#include <vector>

#include "vcl/TChartAxisTitle.h"
#include "vcl/TChartPen.h"
#include "vcl/Types.h"

namespace vcl {

class TCanvas;
class TChart;

class TChartAxis : public TPersistent {
public:
  TChartAxis(TChart* chart, bool horizontal);

  bool Horizontal() const { return horizontal_; }

  bool Automatic() const { return autoMin_ && autoMax_; }
  void SetAutomatic(bool automatic);
  bool AutomaticMinimum() const { return autoMin_; }
  void SetAutomaticMinimum(bool automatic);
  bool AutomaticMaximum() const { return autoMax_; }
  void SetAutomaticMaximum(bool automatic);
  // The ends in use (an automatic end as last worked out).
  double Minimum() const;
  double Maximum() const;
  void SetMinimum(double value);
  void SetMaximum(double value);
  // Fixes both ends (Automatic off); the smaller value becomes the minimum.
  void SetMinMax(double minimum, double maximum);
  // Works the automatic ends out from the series now.
  void AdjustMaxMin();

  double Increment() const { return increment_; }
  void SetIncrement(double step);  // 0: automatic; negative counts as 0
  const UnicodeString& DateTimeFormat() const { return dateTimeFormat_; }
  void SetDateTimeFormat(const UnicodeString& format);
  bool IsDateTime() const;

  bool Labels() const { return labels_; }
  void SetLabels(bool visible);
  // Degrees counter-clockwise: 0, 90, 180 or 270 (others are rounded to those).
  int LabelsAngle() const { return labelsAngle_; }
  void SetLabelsAngle(int degrees);
  TFont* LabelsFont() { return &labelsFont_; }
  // The bottom axis drawn at the top of the plot, the left one at the right.
  bool OtherSide() const { return otherSide_; }
  void SetOtherSide(bool otherSide);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  int TickLength() const { return tickLength_; }
  void SetTickLength(int pixels);

  TChartAxisTitle* Title() { return &title_; }
  TChartPen* Grid() { return &grid_; }
  TChartPen* Axis() { return &axisPen_; }

  int IStartPos() const { return startPos_; }
  int IEndPos() const { return endPos_; }
  int IAxisSize() const { return endPos_ - startPos_; }
  // The pixel row (bottom/top axis) or column (left/right axis) of the axis line.
  int PosAxis() const { return posAxis_; }
  int CalcPosValue(double value) const;
  double CalcPosPoint(int pixel) const;

  // The labels of the last drawing: their values, texts and the step used.
  const std::vector<double>& LabelValues() const { return labelValues_; }
  const std::vector<UnicodeString>& LabelTexts() const { return labelTexts_; }
  double LabelStep() const { return labelStep_; }
  UnicodeString LabelText(double value, double step) const;

  TNotifyEvent OnChange;

private:
  friend class TChart;
  struct Range {
    double min;
    double max;
  };
  // The range drawn (a single value widened).
  Range DrawnRange() const;
  // Chooses the step and the labels for an axis of `length` pixels.
  void CalcLabels(TCanvas* canvas, int length);
  // Pixels across the axis that ticks, labels and title take.
  int Space(TCanvas* canvas, int length);
  // Half the largest extent of a label along the axis: how far the end
  // labels reach past the axis's ends.
  int LabelOverhang(TCanvas* canvas);
  void SetPositions(int start, int end, int pos);
  void DrawGrid(TCanvas* canvas, const TRect& plot);
  void Draw(TCanvas* canvas);
  void SelectLabelsFont(TCanvas* canvas);
  TSize LabelSize(TCanvas* canvas, const UnicodeString& text);
  void Changed();

  TChart* chart_;
  bool horizontal_;
  bool autoMin_ = true;
  bool autoMax_ = true;
  double min_ = 0;
  double max_ = 0;
  double increment_ = 0;
  UnicodeString dateTimeFormat_;
  bool labels_ = true;
  int labelsAngle_ = 0;
  TFont labelsFont_;
  bool otherSide_ = false;
  bool visible_ = true;
  int tickLength_ = 4;
  TChartAxisTitle title_;
  TChartPen grid_;
  TChartPen axisPen_;

  int startPos_ = 0;
  int endPos_ = 0;
  int posAxis_ = 0;
  std::vector<double> labelValues_;
  std::vector<UnicodeString> labelTexts_;
  double labelStep_ = 0;
};

}  // namespace vcl
