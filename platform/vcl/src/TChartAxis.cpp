/*
 * Maps values to pixels along one edge of a chart and draws that axis: line, ticks, labels, grid
 * lines and title. AdjustMaxMin takes the bounds from the series, Space has CalcLabels choose a
 * step and fill labelValues_ and labelTexts_, SetPositions sets the pixel span, and DrawGrid and
 * Draw place the stored labels through CalcPosValue. Neither drawing method computes labels, so
 * Space or CalcLabels must have run after the last change of range or format. The property setters
 * finish in Changed, which notifies the chart.
 */
#include "vcl/TChartAxis.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "vcl/DateTime.h"
#include "vcl/FloatConvert.h"
#include "vcl/FormatSettings.h"
#include "vcl/TCanvas.h"
#include "vcl/TChart.h"

namespace vcl {

namespace {

// Date-time values count days, so a second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;

// Steps of a date-time axis, in days, smallest first.
constexpr double kDateTimeSteps[] = {
    1 * kSecond, 5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond, 1 * kMinute, 2 * kMinute,
    5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, 1 * kHour,    2 * kHour,   3 * kHour,
    6 * kHour,   12 * kHour,   1.0,          2.0,          7.0,
};

// Pixels kept free between neighbouring labels.
constexpr int kLabelGap = 4;
// Pixels between the ticks and the labels, and between labels and title.
constexpr int kLabelOffset = 2;
// Bounds the number of texts CalcLabels formats and measures for one candidate step.
constexpr int kMaxLabels = 2000;

// The 1-2-5 step at or above `value` (> 0).
double NiceStepAtLeast(double value)
{
  // For 0.3 the magnitude is 0.1, and the multiples 0.1, 0.2 and 0.5 are tried until 0.5 is large
  // enough. The tolerance in the comparison keeps a value that rounding left just above a nice
  // step on that step.
  const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * magnitude >= value * (1 - 1e-12))
      return m * magnitude;
  return 10 * magnitude;
}

// The next 1-2-5 step above `step`.
double NextNiceStep(double step) { return NiceStepAtLeast(step * 1.0000001 + std::abs(step) * 1e-9); }

// True when `step` is a whole multiple of `base`.
bool IsMultiple(double step, double base)
{
  // Six hours over two hours gives 3 and passes; three hours over two gives 1.5 and fails. The
  // lower bound on the ratio rejects steps smaller than the base, which would otherwise pass when
  // they round to zero.
  const double ratio = step / base;
  return ratio >= 1 - 1e-9 && std::abs(ratio - std::round(ratio)) < 1e-6;
}

}  // namespace

TChartAxis::TChartAxis(TChart* chart, bool horizontal)
    : chart_(chart), horizontal_(horizontal), title_(horizontal ? 0 : 90)
{
  grid_.SetColor(clGray);
  grid_.SetStyle(psDot);
  axisPen_.SetColor(clBlack);
  // One handler serves the pens, the title and both fonts. It is attached after the default
  // colours are set, so those assignments do not reach the chart through it.
  auto changed = [this](TObject*) { Changed(); };
  grid_.OnChange = changed;
  axisPen_.OnChange = changed;
  title_.OnChange = changed;
  labelsFont_.OnChange = changed;
  title_.Font()->OnChange = changed;
}

void TChartAxis::SetAutomatic(bool automatic)
{
  // min_ and max_ keep their present values until AdjustMaxMin next runs.
  autoMin_ = autoMax_ = automatic;
  Changed();
}

void TChartAxis::SetAutomaticMinimum(bool automatic)
{
  autoMin_ = automatic;
  Changed();
}

void TChartAxis::SetAutomaticMaximum(bool automatic)
{
  autoMax_ = automatic;
  Changed();
}

double TChartAxis::Minimum() const { return min_; }
double TChartAxis::Maximum() const { return max_; }

void TChartAxis::SetMinimum(double value)
{
  min_ = value;
  Changed();
}

void TChartAxis::SetMaximum(double value)
{
  max_ = value;
  Changed();
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
  // Both flags go off because AdjustMaxMin would overwrite the given bounds. Swapped arguments are
  // put in order: (10, 2) gives 2 to 10.
  autoMin_ = autoMax_ = false;
  min_ = std::min(minimum, maximum);
  max_ = std::max(minimum, maximum);
  Changed();
}

// Writes min_ and max_ directly instead of through the setters, so refreshing the bounds does not
// call Changed. With no active series that holds points, the old bounds stay.
void TChartAxis::AdjustMaxMin()
{
  if (!autoMin_ && !autoMax_)
    return;
  // Until a series has been taken, lo and hi mean nothing; the flag keeps their initial zero out
  // of the range, so data from 50 to 80 gives 50 to 80.
  bool any = false;
  double lo = 0, hi = 0;
  for (int s = 0; s < chart_->SeriesCount(); ++s) {
    TChartSeries* series = chart_->Series(s);
    // An empty value list reports 0 for both ends, which would pull the range to zero, so such a
    // series is skipped.
    if (!series->Active() || series->Count() == 0)
      continue;
    const TChartValueList* values = horizontal_ ? series->XValues() : series->YValues();
    const double a = values->MinValue(), b = values->MaxValue();
    lo = any ? std::min(lo, a) : a;
    hi = any ? std::max(hi, b) : b;
    any = true;
  }
  if (!any)
    return;
  // Each end is checked by itself: a fixed minimum can stay while the maximum follows the data.
  if (autoMin_)
    min_ = lo;
  if (autoMax_)
    max_ = hi;
}

void TChartAxis::SetIncrement(double step)
{
  // Zero stands for no fixed increment, and CalcLabels then picks the step itself; negative input
  // becomes zero.
  increment_ = step > 0 ? step : 0;
  Changed();
}

void TChartAxis::SetDateTimeFormat(const UnicodeString& format)
{
  dateTimeFormat_ = format;
  Changed();
}

bool TChartAxis::IsDateTime() const
{
  // One date-time list in this axis's direction decides it, whether or not its series is active.
  for (int s = 0; s < chart_->SeriesCount(); ++s) {
    const TChartSeries* series = chart_->Series(s);
    if ((horizontal_ ? series->XValues() : series->YValues())->DateTime())
      return true;
  }
  return false;
}

void TChartAxis::SetLabels(bool visible)
{
  labels_ = visible;
  Changed();
}

void TChartAxis::SetLabelsAngle(int degrees)
{
  // Rounds to the nearest quarter turn. -90 becomes 270; 100 gives 145 / 90 = 1, so 90; 315 gives
  // 4, which the remainder by 4 brings back to 0.
  const int normal = ((degrees % 360) + 360) % 360;
  labelsAngle_ = (normal + 45) / 90 % 4 * 90;
  Changed();
}

void TChartAxis::SetOtherSide(bool otherSide)
{
  otherSide_ = otherSide;
  Changed();
}

void TChartAxis::SetVisible(bool visible)
{
  visible_ = visible;
  Changed();
}

void TChartAxis::SetTickLength(int pixels)
{
  tickLength_ = std::max(0, pixels);
  Changed();
}

TChartAxis::Range TChartAxis::DrawnRange() const
{
  // Equal bounds would make CalcPosValue divide by zero, so 5 to 5 is drawn as 4 to 6.
  if (max_ > min_)
    return {min_, max_};
  return {min_ - 1, max_ + 1};
}

int TChartAxis::CalcPosValue(double value) const
{
  const Range r = DrawnRange();
  // Not clamped: a value outside the range lands outside the pixel span. With a range of 0 to 10
  // on pixels 100 to 300, the value 2.5 gives 0.25 and 50 pixels, so 150 on a horizontal axis and
  // 250 on a vertical one.
  const double fraction = (value - r.min) / (r.max - r.min);
  const double pixels = fraction * (endPos_ - startPos_);
  // Vertical axes grow upwards: the minimum sits at the bottom (IEndPos).
  if (horizontal_)
    return startPos_ + static_cast<int>(std::floor(pixels + 0.5));
  return endPos_ - static_cast<int>(std::floor(pixels + 0.5));
}

// The inverse of CalcPosValue, up to the rounding to whole pixels.
double TChartAxis::CalcPosPoint(int pixel) const
{
  const Range r = DrawnRange();
  const int size = endPos_ - startPos_;
  // Before SetPositions has given the axis a length there is nothing to divide by, so the minimum
  // is returned.
  if (size == 0)
    return r.min;
  const double fraction = horizontal_ ? double(pixel - startPos_) / size : double(endPos_ - pixel) / size;
  return r.min + fraction * (r.max - r.min);
}

UnicodeString TChartAxis::LabelText(double value, double step) const
{
  // Without a set format the step decides: 30 seconds shows seconds, 15 minutes shows hours and
  // minutes, a day or more shows the short date.
  if (IsDateTime()) {
    UnicodeString format = dateTimeFormat_;
    if (format.IsEmpty())
      format = step < kMinute * (1 - 1e-9) ? UnicodeString(u"hh:nn:ss")
               : step < 1.0 - 1e-9         ? UnicodeString(u"hh:nn")
                                           : FormatSettings.ShortDateFormat;
    // Whole milliseconds, so 10:00 computed as 9:59:59.9999 reads 10:00.
    return FormatDateTime(format, TDateTime(std::round(value * 86400000.0) / 86400000.0));
  }
  // Replaces a tiny remainder, and negative zero from rounding up a small negative bound, with
  // plain zero, so no stray sign reaches the text.
  if (step > 0 && std::abs(value) < step * 1e-9)
    value = 0;
  return FormatFloat(u"#,##0.###", value);
}

void TChartAxis::SelectLabelsFont(TCanvas* canvas)
{
  // Assigning first also drops a turned font left on the canvas by an earlier label.
  canvas->Font()->Assign(&labelsFont_);
  if (labelsAngle_ == 0)
    return;
  // A turned font: the labels' font with its escapement set.
  LOGFONTW lf{};
  GetObjectW(canvas->Font()->Handle(), sizeof lf, &lf);
  // Escapement is in tenths of a degree, counter-clockwise, so 90 degrees becomes 900.
  lf.lfEscapement = lf.lfOrientation = labelsAngle_ * 10;
  canvas->Font()->SetHandle(CreateFontIndirectW(&lf));
}

TSize TChartAxis::LabelSize(TCanvas* canvas, const UnicodeString& text)
{
  // Measured upright; a turned label swaps its sides.
  canvas->Font()->Assign(&labelsFont_);
  // A text 40 wide and 13 high comes back as 13 by 40 at 90 or 270 degrees. The upright labels
  // font stays selected in the canvas.
  const TSize size = canvas->TextExtent(text);
  return (labelsAngle_ == 90 || labelsAngle_ == 270) ? TSize(size.cy, size.cx) : size;
}

// Tries rising steps until the labels fit in `length` pixels, then stores step, values and texts
// together. The lists are cleared first, so an early return leaves the axis without ticks or grid
// lines too.
void TChartAxis::CalcLabels(TCanvas* canvas, int length)
{
  labelValues_.clear();
  labelTexts_.clear();
  labelStep_ = 0;
  if (!labels_ || length <= 0)
    return;
  const Range r = DrawnRange();
  const double range = r.max - r.min;
  const bool dateTime = IsDateTime();
  // A format without a time shows one label a day at most.
  bool dateOnly = false;
  if (dateTime && !dateTimeFormat_.IsEmpty()) {
    dateOnly = true;
    // UnicodeString counts characters from 1. The letter m is not in the set because it can stand
    // for the month, while c is there because it shows date and time.
    for (int i = 1; i <= dateTimeFormat_.Length(); ++i)
      if (std::u16string_view(u"hHnNsSzZtTcC").find(dateTimeFormat_[i]) != std::u16string_view::npos)
        dateOnly = false;
  }

  // The candidate steps in rising order, from a first one.
  double step;
  if (increment_ > 0) {
    step = increment_;
  } else {
    // Labels closer than two pixels are refused below, so the search starts near that limit: a
    // range of 10 on 200 pixels gives 10 / 100 = 0.1. The max avoids a zero divisor when the
    // length is 1.
    const double least = range / std::max(1, length / 2);
    step = dateTime ? kDateTimeSteps[0] : NiceStepAtLeast(least);
    if (dateTime)
      for (double s : kDateTimeSteps)
        if (s >= least) {
          step = s;
          break;
        }
  }
  // A fixed increment is raised to its first whole multiple of at least a day: 0.25 becomes 4 *
  // 0.25 = 1, and 0.4 becomes 3 * 0.4 = 1.2.
  if (dateOnly && step < 1.0)
    step = increment_ > 0 ? increment_ * std::ceil(1.0 / increment_ - 1e-9) : 1.0;
  auto next = [&](double current) {
    if (dateTime) {
      // With an increment of two hours, three hours is passed over and six hours comes next, so
      // labels stay on multiples of the increment.
      for (double s : kDateTimeSteps)
        if (s > current * (1 + 1e-9) && (increment_ <= 0 || IsMultiple(s, increment_)))
          return s;
      // Past the week the steps go on from 10 days in 1-2-5 order. An increment of 3 days does not
      // divide 10, so it continues at 4 * 3 = 12.
      if (current < 7.0 * (1 + 1e-9))
        return increment_ > 0 && !IsMultiple(10.0, increment_) ? increment_ * std::ceil(10.0 / increment_) : 10.0;
    }
    if (increment_ > 0) {
      // Whole multiples of the increment in 1-2-5 order.
      const double ratio = std::round(current / increment_);
      return increment_ * NextNiceStep(ratio);
    }
    return NextNiceStep(current);
  };

  // A step that reaches the range ends the search. Should the guard run out first, the lists stay
  // empty and labelStep_ stays 0.
  for (int guard = 0; guard < 200; ++guard) {
    // Within a millionth of a step of an end still counts as inside.
    const double first = std::ceil(r.min / step - 1e-6);
    // first and last are multiples of the step, not values: 0.3 to 2.1 with step 0.5 gives 1 to 4,
    // thus the labels 0.5, 1, 1.5 and 2.
    const double last = std::floor(r.max / step + 1e-6);
    const double count = last - first + 1;
    const double stepPixels = step / range * length;
    // Refuses crowded steps before a single text is formatted or measured.
    bool fits = count <= kMaxLabels && stepPixels >= 2;
    std::vector<double> values;
    std::vector<UnicodeString> texts;
    if (fits) {
      int extent = 0;
      for (double k = first; k <= last; k += 1) {
        // Multiplying instead of adding the step up keeps rounding errors from growing along the
        // axis.
        const double v = k * step;
        values.push_back(v);
        texts.push_back(LabelText(v, step));
        const TSize size = LabelSize(canvas, texts.back());
        extent = std::max(extent, horizontal_ ? size.cx : size.cy);
      }
      // A lone label has no neighbour to collide with. Otherwise labels 50 pixels apart may be at
      // most 46 long with the gap of 4.
      fits = count <= 1 || stepPixels >= extent + kLabelGap;
    }
    // Steps beyond the range could not bring more labels, so the search stops here even without a
    // fit.
    if (fits || step >= range) {
      labelStep_ = step;
      if (!fits) {
        // Even one step is wider than the axis: the labels that fit, the first.
        values.resize(std::min<size_t>(values.size(), 1));
        texts.resize(values.size());
        // The texts are missing if the step was refused before they were made, so the first is
        // built now; count is below 1 when no multiple lies in the range.
        if (values.empty() && count >= 1) {
          values.push_back(first * step);
          texts.push_back(LabelText(values.back(), step));
        }
      }
      labelValues_ = std::move(values);
      labelTexts_ = std::move(texts);
      return;
    }
    step = next(step);
  }
}

// Returns the room needed across the axis. It also refreshes the stored labels that LabelOverhang,
// DrawGrid and Draw read, except on a hidden axis.
int TChartAxis::Space(TCanvas* canvas, int length)
{
  if (!visible_)
    return 0;
  CalcLabels(canvas, length);
  int across = 0;
  for (const UnicodeString& text : labelTexts_) {
    const TSize size = LabelSize(canvas, text);
    across = std::max(across, horizontal_ ? size.cy : size.cx);
  }
  // A tick length of 4 and labels 13 high need 4 + 2 + 13 = 19 pixels; without labels their gap
  // goes too.
  int space = tickLength_ + (across > 0 ? kLabelOffset + across : 0);
  if (title_.Shown()) {
    canvas->Font()->Assign(title_.Font());
    const TSize size = canvas->TextExtent(title_.Caption());
    const bool turned = title_.Angle() == 90 || title_.Angle() == 270;
    const int titleAcross = horizontal_ ? (turned ? size.cx : size.cy) : (turned ? size.cy : size.cx);
    // Draw leaves one offset before the labels and one before the title. Without labels both are
    // counted here; with labels one offset remains free beyond the title.
    space += kLabelOffset * 2 + titleAcross;
  }
  return space;
}

int TChartAxis::LabelOverhang(TCanvas* canvas)
{
  if (!visible_)
    return 0;
  int along = 0;
  for (const UnicodeString& text : labelTexts_) {
    const TSize size = LabelSize(canvas, text);
    along = std::max(along, horizontal_ ? size.cx : size.cy);
  }
  // A label is centred on its tick, so one at the very end sticks out by half its length, rounded
  // up: 31 gives 16.
  return (along + 1) / 2;
}

// Does not call Changed, so laying out the axis does not notify the chart. On a vertical axis
// `start` is the top.
void TChartAxis::SetPositions(int start, int end, int pos)
{
  startPos_ = start;
  endPos_ = end;
  posAxis_ = pos;
}

void TChartAxis::DrawGrid(TCanvas* canvas, const TRect& plot)
{
  if (!visible_ || !grid_.Visible())
    return;
  canvas->Pen()->Assign(&grid_);
  // With a clear brush the gaps of the dotted pen show what lies beneath.
  canvas->Brush()->SetStyle(bsClear);
  for (double v : labelValues_) {
    const int p = CalcPosValue(v);
    if (horizontal_) {
      // Lines on the plot's border or outside it are left out, so a label at an end of the range
      // does not draw over the frame.
      if (p <= plot.Left || p >= plot.Right - 1)
        continue;
      canvas->MoveTo(p, plot.Top + 1);
      canvas->LineTo(p, plot.Bottom - 1);
    } else {
      if (p <= plot.Top || p >= plot.Bottom - 1)
        continue;
      canvas->MoveTo(plot.Left + 1, p);
      canvas->LineTo(plot.Right - 1, p);
    }
  }
}

void TChartAxis::Draw(TCanvas* canvas)
{
  if (!visible_)
    return;
  // Labels and title lie away from the plot: below/left, or above/right
  // on the other side.
  const int outward = otherSide_ ? (horizontal_ ? -1 : 1) : (horizontal_ ? 1 : -1);
  if (axisPen_.Visible()) {
    canvas->Pen()->Assign(&axisPen_);
    canvas->Pen()->SetMode(pmCopy);
    if (horizontal_) {
      canvas->MoveTo(startPos_, posAxis_);
      // LineTo leaves out its end point, so one more pixel is needed to cover endPos_; the ticks
      // below add one for the same reason.
      canvas->LineTo(endPos_ + 1, posAxis_);
    } else {
      canvas->MoveTo(posAxis_, startPos_);
      canvas->LineTo(posAxis_, endPos_ + 1);
    }
    for (double v : labelValues_) {
      const int p = CalcPosValue(v);
      if (horizontal_) {
        canvas->MoveTo(p, posAxis_);
        canvas->LineTo(p, posAxis_ + outward * (tickLength_ + 1));
      } else {
        canvas->MoveTo(posAxis_, p);
        canvas->LineTo(posAxis_ + outward * (tickLength_ + 1), p);
      }
    }
  }

  const int labelEdge = posAxis_ + outward * (tickLength_ + kLabelOffset);
  // Collects the depth of the deepest label, which decides where the title starts.
  int across = 0;
  canvas->Brush()->SetStyle(bsClear);
  for (size_t i = 0; i < labelValues_.size(); ++i) {
    const UnicodeString& text = labelTexts_[i];
    const TSize upright = [&] {
      // The previous pass left the turned font selected, so the upright one must be put back
      // before measuring.
      canvas->Font()->Assign(&labelsFont_);
      return canvas->TextExtent(text);
    }();
    const int w = upright.cx, h = upright.cy;
    const int p = CalcPosValue(labelValues_[i]);
    // The text origin for each angle: the label's box starts at labelEdge,
    // centred on the tick.
    int x = 0, y = 0, boxAcross = 0;
    // TextOut turns the text about its origin, the top left corner of the upright text, so each
    // angle needs another corner of the box.
    switch (labelsAngle_) {
    case 0:
      boxAcross = horizontal_ ? h : w;
      if (horizontal_) {
        x = p - w / 2;
        y = outward > 0 ? labelEdge : labelEdge - h;
      } else {
        x = outward > 0 ? labelEdge : labelEdge - w;
        y = p - h / 2;
      }
      break;
    case 90:  // reads upwards: the box spans h across x and w up from the origin
      boxAcross = horizontal_ ? w : h;
      if (horizontal_) {
        x = p - h / 2;
        y = outward > 0 ? labelEdge + w : labelEdge;
      } else {
        // On a left axis with labelEdge 50, tick at 100 and text 40 by 12, the origin is (38,
        // 120); the text runs up from 120 to 80, centred on the tick.
        x = outward > 0 ? labelEdge : labelEdge - h;
        y = p + w / 2;
      }
      break;
    case 180:  // upside down: the box lies left of and above the origin
      boxAcross = horizontal_ ? h : w;
      if (horizontal_) {
        x = p + w / 2;
        y = outward > 0 ? labelEdge + h : labelEdge;
      } else {
        x = outward > 0 ? labelEdge + w : labelEdge;
        y = p + h / 2;
      }
      break;
    default:  // 270, reads downwards: the box spans h left of x and w down
      boxAcross = horizontal_ ? w : h;
      if (horizontal_) {
        x = p + h / 2;
        y = outward > 0 ? labelEdge : labelEdge - w;
      } else {
        x = outward > 0 ? labelEdge + h : labelEdge;
        y = p - w / 2;
      }
      break;
    }
    across = std::max(across, boxAcross);
    SelectLabelsFont(canvas);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(x, y, text);
  }

  if (title_.Shown()) {
    const int angle = title_.Angle();
    const UnicodeString caption = title_.Caption();
    canvas->Font()->Assign(title_.Font());
    const TSize size = canvas->TextExtent(caption);
    if (angle != 0) {
      LOGFONTW lf{};
      GetObjectW(canvas->Font()->Handle(), sizeof lf, &lf);
      lf.lfEscapement = lf.lfOrientation = angle * 10;
      canvas->Font()->SetHandle(CreateFontIndirectW(&lf));
    }
    const bool turned = angle == 90 || angle == 270;
    const int titleAcross = horizontal_ ? (turned ? size.cx : size.cy) : (turned ? size.cy : size.cx);
    // With no labels drawn `across` is 0, and the title moves up to the ticks with just the
    // offsets between.
    const int edge = labelEdge + outward * (across + kLabelOffset);
    // The side of the title's box towards the lower coordinates.
    const int nearSide = outward > 0 ? edge : edge - titleAcross;
    const int mid = (startPos_ + endPos_) / 2;
    // The box of the title: `along` centred on the axis, `across` from nearSide.
    TRect box = horizontal_
                    ? Bounds(mid - (turned ? size.cy : size.cx) / 2, nearSide, turned ? size.cy : size.cx, titleAcross)
                    : Bounds(nearSide, mid - (turned ? size.cx : size.cy) / 2, titleAcross, turned ? size.cx : size.cy);
    // The text origin in that box for the font's turn.
    int x = box.Left, y = box.Top;
    // Turned by 90 the text starts at the bottom left, by 180 at the bottom right, by 270 at the
    // top right.
    switch (angle) {
    case 90:
      y = box.Bottom;
      break;
    case 180:
      x = box.Right;
      y = box.Bottom;
      break;
    case 270:
      x = box.Right;
      break;
    default:
      break;
    }
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(x, y, caption);
  }
}

// The axis's own handler runs before the chart is told.
void TChartAxis::Changed()
{
  if (OnChange)
    OnChange(this);
  if (chart_)
    chart_->SeriesChanged();
}

}  // namespace vcl
