// The small parts of a chart: pens, titles, legend, markers and marks.
#include "vcl/TChartAxisTitle.h"
#include "vcl/TChartLegend.h"
#include "vcl/TChartPen.h"
#include "vcl/TChartTitle.h"
#include "vcl/TSeriesMarks.h"
#include "vcl/TSeriesPointer.h"

namespace vcl {

void TChartPen::SetVisible(bool visible)
{
  // Setting the same value again does not notify, so no needless redraw is asked for.
  if (visible_ == visible)
    return;
  visible_ = visible;
  if (OnChange)
    OnChange(this);
}

void TChartAxisTitle::SetCaption(const UnicodeString& caption)
{
  caption_ = caption;
  Changed();
}

void TChartAxisTitle::SetVisible(bool visible)
{
  visible_ = visible;
  Changed();
}

void TChartAxisTitle::SetAngle(int degrees)
{
  // Rounds to a quarter turn, so the axis need handle just 0, 90, 180 and 270: 80 gives 125 / 90 =
  // 1, thus 90, and -90 gives 270.
  angle_ = (((degrees % 360) + 360) % 360 + 45) / 90 % 4 * 90;
  Changed();
}

void TChartAxisTitle::Changed()
{
  if (OnChange)
    OnChange(this);
}

TChartTitle::TChartTitle()
{
  font_.SetSize(10);
  font_.SetColor(clBlue);
  // Edits made directly to the lines reach Changed this way.
  text_.OnChange = [this](TObject*) { Changed(); };
}

// Joins the lines with single spaces, so a title of two lines reads as one.
UnicodeString TChartTitle::Caption() const
{
  UnicodeString all;
  for (int i = 0; i < text_.Count(); ++i) {
    if (i > 0)
      all += u" ";
    all += text_.Strings(i);
  }
  return all;
}

// Needs no call to Changed, since the list's own handler makes it.
void TChartTitle::SetCaption(const UnicodeString& caption) { text_.SetText(caption); }

void TChartTitle::SetVisible(bool visible)
{
  visible_ = visible;
  Changed();
}

// A visible title whose lines are all empty counts as not shown.
bool TChartTitle::Shown() const
{
  if (!visible_)
    return false;
  for (int i = 0; i < text_.Count(); ++i)
    if (!text_.Strings(i).IsEmpty())
      return true;
  return false;
}

void TChartTitle::Changed()
{
  if (OnChange)
    OnChange(this);
}

TChartLegend::TChartLegend() {}

void TChartLegend::SetVisible(bool visible)
{
  visible_ = visible;
  if (OnChange)
    OnChange(this);
}

void TSeriesPointer::SetVisible(bool visible)
{
  visible_ = visible;
  Changed();
}

void TSeriesPointer::SetStyle(TSeriesPointerStyle style)
{
  style_ = style;
  Changed();
}

void TSeriesPointer::SetHorizSize(int pixels)
{
  // A size of zero or less becomes one pixel, so the marker keeps some extent.
  horizSize_ = pixels < 1 ? 1 : pixels;
  Changed();
}

void TSeriesPointer::SetVertSize(int pixels)
{
  vertSize_ = pixels < 1 ? 1 : pixels;
  Changed();
}

void TSeriesMarks::SetVisible(bool visible)
{
  visible_ = visible;
  if (OnChange)
    OnChange(this);
}

}  // namespace vcl
