/*
 * Plots the maximum temperature of a list of records against time, with two upright labels at each
 * point, and saves the result as a bitmap and a text table. The constructor builds axes, points
 * and labels from the records once, while the text table reads the list again when it is saved, so
 * the list must outlive the form. After a chart draw the labels are moved to the pixel positions
 * of their points. The save command captures the chart into the bitmap before it asks for a name,
 * then writes the picture and, if that succeeded, the text.
 */
#include "TTemperatureStatisticsSeries.h"

#include <cmath>
#include <cstdio>

#include "utility/HostFile.h"
#include "vcl/AnsiString.h"
#include "vcl/DateTime.h"
#include "vcl/FileUtils.h"
#include "vcl/Format.h"
#include "vcl/ShortCuts.h"
#include "vcl/TApplication.h"
#include "vcl/TMenuItem.h"
#include "vcl/TSaveDialog.h"
#include "vcl/TStream.h"

using namespace vcl;

namespace {

// Date-times count days, so a minute is 1/1440 of the unit.
constexpr double Minute = 1.0 / (24 * 60);
constexpr double Step10 = 10 * Minute;
constexpr TColor ValueColour = static_cast<TColor>(0x00CC2211);  // RGB(17, 34, 204)
constexpr int PointSize = 5;
constexpr int ValueGap = 7;  // pixels between a point's marker and its value label
constexpr int TimeGap = 25;  // pixels below the bottom axis line

}  // namespace

// Only the first and the last record are read, so an unsorted list would give an axis that leaves
// points outside.
TStatisticsTimeAxis TStatisticsTimeAxis::For(const TRefFilePropertiesList& records, double today)
{
  TStatisticsTimeAxis a;
  if (records.empty()) {
    a.minimum = std::trunc(today);
    // The end lies one millisecond before the next midnight, which keeps the empty axis within
    // today's date.
    a.maximum = std::trunc(today) + (86400.0 - 0.001) / 86400.0;
    a.increment = Step10;
    return a;
  }
  const double first = records.front()->time;
  const double last = records.back()->time;
  const double span = last - first;
  // Rounded down to a whole ten minutes: a first record at 12:07 starts the axis at 12:00.
  a.minimum = std::trunc(first / Step10) * Step10;
  // Rounded to the nearest ten minutes, then raised a step if that fell before the last record:
  // 12:07 gives 12:10 at once, 12:03 gives 12:00 and then 12:10.
  a.maximum = std::trunc(last / Step10 + 0.5) * Step10;
  if (a.maximum < last)
    a.maximum += Step10;
  // Short spans get finer steps: 45 minutes are divided by 10, 20 minutes by 5, and exactly 10
  // minutes by 2, as both limits are strict.
  a.increment = span > 30 * Minute ? 10 * Minute : span > 10 * Minute ? 5 * Minute : 2 * Minute;
  return a;
}

TTemperatureStatisticsSeries::TTemperatureStatisticsSeries(TComponent* owner, const TRefFilePropertiesList* r)
    : TForm(owner), records(r), bitmap(std::make_unique<TBitmap>())
{
  SetCaption(u"График максимальной температуры");
  SetClientWidth(903);
  SetClientHeight(518);
  SetPosition(poMainFormCenter);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);

  ActionList = new TActionList(this);
  actSaveSeries = new TAction(this);
  actSaveSeries->SetActionList(ActionList);
  actSaveSeries->SetCaption(u"Сохранить...");
  actSaveSeries->SetShortCut(TextToShortCut(u"Ctrl+S"));
  actSaveSeries->OnExecute = [this](TObject* s) { actSaveSeriesExecute(s); };
  PlotMenu = new TPopupMenu(this);
  auto* item = new TMenuItem(this);
  item->SetAction(actSaveSeries);
  PlotMenu->Items()->Add(item);

  TemperaturePlot = new TChart(this);
  TemperaturePlot->SetParent(this);
  TemperaturePlot->SetAlign(alClient);
  TemperaturePlot->SetColor(clWhite);
  TemperaturePlot->SetBevelOuter(bvLowered);
  TemperaturePlot->Legend()->SetVisible(false);
  TemperaturePlot->SetView3D(false);
  TemperaturePlot->Title()->SetCaption(u"");
  TemperaturePlot->SetPopupMenu(PlotMenu);
  TemperaturePlot->OnAfterDraw = [this](TObject* s) { TemperaturePlotAfterDraw(s); };

  const TStatisticsTimeAxis axis = TStatisticsTimeAxis::For(*records, Date());
  TChartAxis* bottom = TemperaturePlot->BottomAxis();
  bottom->SetAutomatic(false);
  bottom->SetMinMax(axis.minimum, axis.maximum);
  bottom->SetIncrement(axis.increment);
  bottom->SetOtherSide(true);
  bottom->Title()->SetCaption(u"Время");
  bottom->Title()->SetVisible(false);
  TChartAxis* left = TemperaturePlot->LeftAxis();
  left->SetAutomatic(false);
  // The temperature scale does not follow the data: a maximum of 120 °C lies above its upper end.
  left->SetMinMax(-20, 100);
  left->Title()->SetCaption(u"Температура, °C");

  Series1 = new TLineSeries(this);
  Series1->XValues()->SetDateTime(true);
  Series1->LinePen()->SetWidth(2);
  Series1->Pointer()->SetStyle(psCircle);
  Series1->Pointer()->SetHorizSize(PointSize);
  Series1->Pointer()->SetVertSize(PointSize);
  Series1->Pointer()->SetVisible(true);
  Series1->SetParentChart(TemperaturePlot);

  // Point i of the series and entry i of labels come from the same record; the drawing handler
  // relies on this shared index.
  for (const TRefFileProperties* rec : *records) {
    Series1->AddXY(rec->time, rec->maxTemperature, u"", clTeeColor);
    // Created without an owner, so the destructor has to delete them.
    PointLabels p{new TRotateLabel(nullptr), new TRotateLabel(nullptr)};
    p.value->SetParent(TemperaturePlot);
    p.value->SetEscapement(90);
    p.value->SetTransparent(true);
    p.value->Font()->SetStyle(TFontStyles() << fsBold);
    p.value->Font()->SetColor(ValueColour);
    // 45.27 at 12.3456 reads "45.3 °C; 12.3456 км".
    p.value->SetCaption(UnicodeString().sprintf(u"%.1f °C; %.4f км", rec->maxTemperature, rec->maxDistance));
    p.time->SetParent(TemperaturePlot);
    p.time->SetEscapement(90);
    p.time->SetTransparent(false);
    p.time->SetColor(clWhite);
    p.time->SetCaption(FormatDateTime(u"hh:nn:ss", rec->time));
    labels.push_back(p);
  }
}

TTemperatureStatisticsSeries::~TTemperatureStatisticsSeries()
{
  // Deleted here, before the base class destructor takes down the chart that is their parent.
  for (PointLabels& p : labels) {
    delete p.value;
    delete p.time;
  }
}

// Pixel positions change with the chart's size and scale, so they are worked out anew after a draw
// instead of being kept.
void TTemperatureStatisticsSeries::TemperaturePlotAfterDraw(TObject*)
{
  const int bottomPos = TemperaturePlot->BottomAxis()->PosAxis();
  const int n = std::min(Series1->Count(), static_cast<int>(labels.size()));
  for (int i = 0; i < n; ++i) {
    const int x = Series1->CalcXPos(i);
    const int y = Series1->CalcYPos(i);
    TRotateLabel* v = labels[static_cast<size_t>(i)].value;
    TRotateLabel* t = labels[static_cast<size_t>(i)].time;
    // Centred on the point and wholly above it: with y = 200 and a label 80 high the top is 200 -
    // (2 + 80 + 7) = 111, so the label ends at 191.
    v->SetBounds(x - v->Width() / 2, y - (PointSize / 2 + v->Height() + ValueGap), v->Width(), v->Height());
    t->SetBounds(x - t->Width() / 2, bottomPos + TimeGap, t->Width(), t->Height());
  }
}

void TTemperatureStatisticsSeries::CaptureChart()
{
  const int w = TemperaturePlot->Width(), h = TemperaturePlot->Height();
  bitmap->SetSize(w, h);
  TCanvas* c = bitmap->Canvas();
  TemperaturePlot->Draw(c, TRect(0, 0, w, h));
  // The labels are controls of their own lying on the chart, so they are drawn over its picture
  // separately, at the places the last draw gave them.
  for (const PointLabels& p : labels) {
    p.value->DrawTo(c, p.value->Left(), p.value->Top());
    p.time->DrawTo(c, p.time->Left(), p.time->Top());
  }
}

// Writes what the last CaptureChart left in the bitmap; without a capture there is no chart in it.
bool TTemperatureStatisticsSeries::SaveBitmap(const UnicodeString& fileName)
{
  // Whole or not at all: the picture replaces an old one only once written.
  TMemoryStream picture;
  try {
    bitmap->SaveToStream(&picture);
  } catch (...) {
    Application->HandleException(this);
    return false;
  }
  if (!devutil::WriteFileReplacing(fileName.c_str(), picture.Memory(), static_cast<size_t>(picture.Size()))) {
    Application->MessageBox(u"Не удалось записать файл " + fileName, Caption(), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

UnicodeString TTemperatureStatisticsSeries::TextLine(const TRefFileProperties& r)
{
  return FormatDateTime(u"dd.mm.yyyy", r.time) + u" " + FormatDateTime(u"hh:nn:ss", r.time) + u"    " +
         UnicodeString().sprintf(u"%.1f°C", r.maxTemperature) + u"    " +
         UnicodeString().sprintf(u"%.4f км", r.maxDistance);
}

bool TTemperatureStatisticsSeries::SaveText(const UnicodeString& fileName)
{
  std::string text;
  // The table has a line for each record in list order; an empty list writes an empty file.
  for (const TRefFileProperties* r : *records)
    text += std::string(AnsiString(TextLine(*r)).c_str()) + "\r\n";
  const bool ok = devutil::WriteFileReplacing(fileName.c_str(), text.data(), text.size());
  if (!ok)
    Application->MessageBox(u"Не удалось записать файл " + fileName, Caption(), MB_OK | MB_ICONERROR);
  return ok;
}

void TTemperatureStatisticsSeries::SaveSeries(const UnicodeString& fileName)
{
  // The extension is replaced, so "run.bmp" gives run.bmp and run.txt. A failed picture ends the
  // save, and the user sees one error instead of two.
  if (SaveBitmap(ChangeFileExt(fileName, u".bmp")))
    SaveText(ChangeFileExt(fileName, u".txt"));
}

void TTemperatureStatisticsSeries::actSaveSeriesExecute(TObject*)
{
  // Captured before the dialog opens, so the picture shows the chart as it was when the command
  // was given.
  CaptureChart();
  auto dialog = std::make_unique<TSaveDialog>(this);
  dialog->SetDefaultExt(u"bmp");
  dialog->SetFilter(u"Bitmap|*.bmp");
  dialog->SetFilterIndex(1);
  if (dialog->Execute())
    SaveSeries(dialog->FileName());
}
