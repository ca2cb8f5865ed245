// The trace window: construction, traces, ranges, status bar, event marks,
// activation and closing.
#include "TfrmChild.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "EventEditing.h"
#include "InfoLineFit.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "Sd_prefs/TRefPreferences.h"
#include "TBalloonTip.h"
#include "TTemperatureController.h"
#include "TfrmCloseConfirm.h"
#include "TfrmRefListContainer.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "ViewTexts.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

using ViewTexts::Distance;
using ViewTexts::Unit;

// A zoom limit: a ratio that is 0 or not a number gives 1.
double LimitOrOne(double ratio) { return std::isfinite(ratio) && ratio != 0 ? ratio : 1.0; }

}  // namespace

// The order matters here. CreateControls makes RefBox, which the later lines use, and FRefList
// must exist before a handler runs, because CurrentRef reads it without a null check. The form's
// own events are connected last, when everything they touch is in place.
TfrmChild::TfrmChild(TComponent* AOwner, TRefRegime regime, TTraceWindowHost* host) : TForm(AOwner), FHost(host)
{
  SetFormStyle(fsMDIChild);
  SetPosition(poDefault);
  Constraints()->SetMinWidth(150);
  Constraints()->SetMinHeight(150);
  CreateControls();
  SetHelpContext(1024);
  FRefList = std::make_unique<TRefList>();
  LoadLanguageStrings();
  ApplyPreferences();
  RefBox->SetRegime(regime);
  FApproxMode = 0;
  if (RefBox->ApproxMarkerOffset == 0)
    RefBox->ApproxMarkerOffset = 100000;
  RefBox->EventBar.Visible = true;
  RefBox->OnScrolled = [this](TObject* s) { RefBoxScrolled(s); };
  RefBox->OnZoom = [this](TObject* s) { RefBoxZoom(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
  OnResize = [this](TObject* s) { FormResize(s); };
}

namespace {
constexpr int StatusPanelWidths[9] = {55, 60, 90, 70, 70, 80, 80, 70, 70};
// The bar's borders and the gap around a panel's text.
constexpr int StatusPanelMargins = 8;
}  // namespace

TfrmChild::~TfrmChild()
{
  // No measurement or temperature series goes into a closed window.
  if (FHost != nullptr)
    FHost->WindowDestroyed(this);
  // The temperature frame and tip live on the box: they go before it.
  FTemperatureController.reset();
}

void TfrmChild::CreateControls()
{
  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);
  // Makes one panel per entry of StatusPanelWidths. ShowTraceInfo fills nine panels by index, so a
  // change in their number has to be made in both places.
  for (int width : StatusPanelWidths)
    StatusBar->Panels()->Add()->SetWidth(width);

  panBottom = new TPanel(this);
  panBottom->SetParent(this);
  panBottom->SetAlign(alBottom);
  panBottom->SetHeight(57);
  panBottom->SetBevelOuter(bvLowered);
  panBottom->SetCaption(u"");
  lblViewAreaX = new TLabel(this);
  lblViewAreaX->SetParent(panBottom);
  lblViewAreaX->SetBounds(8, 8, 360, 16);
  lblViewAreaY = new TLabel(this);
  lblViewAreaY->SetParent(panBottom);
  lblViewAreaY->SetBounds(8, 30, 360, 16);
  panLbls = new TPanel(this);
  panLbls->SetParent(panBottom);
  panLbls->SetAlign(alRight);
  panLbls->SetWidth(NamesPanelWidth);
  panLbls->SetBevelOuter(bvNone);
  panLbls->SetCaption(u"");
  panLblsName = new TPanel(this);
  panLblsName->SetParent(panBottom);
  panLblsName->SetAlign(alRight);
  panLblsName->SetWidth(72);
  panLblsName->SetBevelOuter(bvNone);
  panLblsName->SetCaption(u"");
  // Makes a label 16 pixels high that takes its width from the parent, so the panel's width must
  // be set before this is called. Bold labels are right-aligned captions, which puts them next to
  // the names in the other panel.
  const auto name = [this](TPanel* parent, const char16_t* text, int top, bool bold) {
    auto* label = new TLabel(this);
    label->SetParent(parent);
    label->SetAutoSize(false);
    label->SetBounds(2, top, parent->Width() - 6, 16);
    label->SetCaption(text);
    if (bold) {
      label->SetAlignment(taRightJustify);
      label->Font()->SetStyle(TFontStyles() << fsBold);
    }
    return label;
  };
  lblTemplate = name(panLblsName, u"a", 4, true);
  lblBuffer = name(panLblsName, u"b", 20, true);
  lblTemplateT = name(panLblsName, u"c", 36, true);
  lblTemplateT->SetVisible(false);
  lblRefTemplateName = name(panLbls, u"", 4, false);
  lblRefBufferName = name(panLbls, u"", 20, false);
  lblRefTemplateTName = name(panLbls, u"", 36, false);
  lblRefTemplateTName->SetVisible(false);

  RefBox = new TRefBox(this);
  RefBox->SetParent(this);
  RefBox->SetAlign(alClient);
  RefBox->SetColor(clWhite);
  RefBox->SetBevelInner(bvLowered);
  for (TGridLines* lines : {&RefBox->Grid.HorLines, &RefBox->Grid.VertLines}) {
    lines->LinesCount = 9;
    lines->MarksCount = 49;
    lines->Interval = 1;
    lines->NegativeMarks = true;
    lines->MarksSize = 1;
    lines->Pen.SetStyle(psDash);
    lines->Pen.SetColor(static_cast<TColor>(16512));
    lines->GradMarkFont.SetName(u"Tahoma");
    lines->GradMarkFont.SetSize(12);
    lines->GradMarkFont.SetColor(clOlive);
    lines->Visible = true;
  }
  RefBox->EventBar.ActiveMarkColor = clRed;
  RefBox->EventBar.MarkColor = clNone;
  RefBox->EventBar.MarkAlign = emaCenter;
  RefBox->EventBar.Height = 48;
  // Without a host there is no shared image list, and the event bar keeps the one it has.
  if (FHost != nullptr)
    RefBox->EventBar.ImageList = FHost->EventImages();
  RefBox->SetExtRegime(erTouchScr);
  RefBox->ApproxLineWidth = 3;
  RefBox->AutoMarkerJamp = true;
  RefBox->DeadZoneLineWidth = 1;
  RefBox->DeadZoneMarkerOffset = 22;
  RefBox->MarkerMoveSpeedHi = 1;
  RefBox->MarkerMoveSpeedLo = 0.3;
  RefBox->MarkerAccelDelay = 10;
  RefBox->SetMinMarkersSpace(1);
  RefBox->ZoomScaleLargeHorz = RefBox->ZoomScaleLargeVert = 500;
  RefBox->ZoomScaleSmallHorz = RefBox->ZoomScaleSmallVert = 130;
  RefBox->GridMarksScaleX = RefBox->GridMarksScaleY = 1;
  RefBox->GridMarks = true;
  RefBox->OnApproxLineNeedData = [this](TApproxLine* line) { RefBoxApproxLineNeedData(line); };
  RefBox->OnClipLine = [this](TApproxLine* line, TRect clip) { return RefBoxClipLine(line, clip); };
  RefBox->SetOnRefEventMarkSelected([this](int mark, bool& canDraw) { RefBoxEventMarkSelected(mark, canDraw); });
  RefBox->OnMarkerPositionChanged = [this](TMarker* marker, long position) {
    RefBoxMarkerPositionChanged(marker, position);
  };
  RefBox->SetOnNeedValueForPosition([this](long position) { return RefBoxNeedValueForPosition(position); });
  RefBox->OnPaint = [this](TObject* s) { RefBoxPaint(s); };
  RefBox->OnViewAreaChanged = [this](long a, long b, long c, long d, long e, long f, long g, long h) {
    RefBoxViewAreaChanged(a, b, c, d, e, f, g, h);
  };
}

// Gives null for an empty list or an index outside it, so callers have to check the result. The
// trace stays with the list and must not be deleted by the caller.
TRef* TfrmChild::CurrentRef() const
{
  const int index = FRefList->CurrentIndex;
  return index >= 0 && index < FRefList->Count() ? FRefList->Items(index) : nullptr;
}

// While an averaging override is set and the measured window has points, that window's count is
// used instead of the stored block's. A missing trace or missing data points count as 0, which
// callers take as nothing to show.
int TfrmChild::PointCount(const TRef* trace) const
{
  if (trace == nullptr)
    return 0;
  const TSorData& data = *trace->Data;
  if (data.AveragingOverride != 0 && data.MeasuredWindowPoints > 0)
    return data.MeasuredWindowPoints;
  return data.DataPoints != nullptr ? data.DataPoints->GetPointsCount() : 0;
}

bool TfrmChild::IsActiveChild() const { return FHost != nullptr && FHost->IsActiveWindow(this); }

TOpenTraces* TfrmChild::OpenTraces() const { return FHost != nullptr ? &FHost->OpenTraces() : nullptr; }

int TfrmChild::SelectedTableEvent() const { return FHost != nullptr ? FHost->OpenTraces().SelectedEvent() : -1; }

void TfrmChild::ShowInEventTable(TRef* trace)
{
  if (FHost != nullptr)
    FHost->OpenTraces().ShowTrace(trace, this);
}

// Turns a trace time into a box position in units of 0.00001 km, measured from the offset UO. A
// distance of 2.5 km becomes 250000, and fractions of a unit are cut off. The trace must not be
// null.
long TfrmChild::DistancePosition(const TRef* trace, double time) const
{
  const TSorData& d = *trace->Data;
  const double km =
      SorDistance::KmOfTimeLightAfter(time - d.GeneralParameters->UO, SorDistance::GroupIndex(d.FixedParameters->GI));
  return static_cast<long>(std::trunc(km * 100000));
}

// The reverse of DistancePosition. k is the distance covered in one time unit, so this relies on
// distance growing in proportion to time. UO is added back at the end. Because DistancePosition
// truncates, a time sent through both can come back slightly smaller.
double TfrmChild::PositionTime(const TRef* trace, long position) const
{
  const TSorData& d = *trace->Data;
  const double k = SorDistance::KmOfTimeLightAfter(1.0, SorDistance::GroupIndex(d.FixedParameters->GI));
  return position * 0.00001 / k + d.GeneralParameters->UO;
}

// Mirrors a level within the list's vertical range and adds the current trace's shift. With YMin =
// 0, YMax = 40000 and no shift, 10000 becomes 30000.
double TfrmChild::LevelToView(double value) const
{
  const TRef* current = CurrentRef();
  if (current == nullptr)
    return 10;
  // Summed in 64 bits, since two large limits could overflow a 32-bit type.
  const long long sum = static_cast<long long>(FRefList->YMin) + FRefList->YMax;
  return current->VerticalShift + static_cast<double>(sum) - value;
}

// Sets how far the box may zoom in. Horizontally it is four times the number of points per screen
// column, a column being five pixels: 38400 points on a screen 1920 wide give 38400 / 384 * 4 =
// 400. An empty or perfectly flat trace gives a ratio of 0, which LimitOrOne turns into 1.
void TfrmChild::SetZoomLimits(const TRef* trace, bool)
{
  // A screen narrower than five pixels would divide by zero.
  const int columns = std::max(1, Screen->Width() / 5);
  const int rows = std::max(1, Screen->Height());
  RefBox->MaxZoomScaleX = LimitOrOne(static_cast<double>(PointCount(trace)) / columns * 4);
  RefBox->MaxZoomScaleY = LimitOrOne((trace->Data->HighestLevel - trace->Data->LowestLevel) / (rows * 0.001));
}

// Takes ownership of the trace. If the list refuses it, the trace is deleted here, so the caller
// must not use the pointer afterwards. A null trace adds nothing and just recomputes the ranges
// for what is already in the list. With append false, the ranges, zoom limits and markers are left
// as they are.
void TfrmChild::AddRef(TRef* trace, bool append)
{
  if (trace == nullptr) {
    FRefList->UpdateExtent(true);
    ApplyRefListRanges();
  } else {
    // A trace of kind 2 switches the window to temperature mode, which reverses the sign used in
    // RebuildEventMarks. The preferences are applied again because the mode has changed.
    if (trace->Data->ZRVParameters != nullptr && trace->Data->ZRVParameters->GetTraceKind() == 2) {
      FTemperatureMode = 1;
      ApplyPreferences();
    }
    const bool added =
        append ? FRefList->Add(trace)
               : FRefList->Insert(trace, FHost != nullptr ? FHost->WavelengthStepIndex() : FRefList->Count());
    if (!added) {
      delete trace;
      return;
    }
    // The level range has to be computed before SetZoomLimits, which divides the difference of the
    // highest and lowest level.
    trace->Data->ComputeLevelRange();
    FillMissingMarkerLocations(*trace->Data);
    trace->EventFilter->Update();
    if (append) {
      FRefList->UpdateExtent(FRefList->Count() == 1);
      SetZoomLimits(trace, true);
      ApplyRefListRanges();
    }
    UpdateRefListView();
    if (append) {
      // Read after ApplyRefListRanges, so the markers are placed by the new limits. For a range
      // from 0 to 100000 they go to 20000 and 25000.
      const long sum = RefBox->GetXValueMax() + RefBox->GetXValueMin();
      RefBox->MarkersBox->GetMarker(1)->SetPosition(sum / 5);
      RefBox->MarkersBox->GetMarker(3)->SetPosition(sum / 4);
    }
    RefBox->SetReadyForDrawing(1);
    ApplyColors();
  }
  // The event table and the pages are shared between windows, so a window in the background leaves
  // them alone. FormActivate repeats these steps when its turn comes.
  if (IsActiveChild()) {
    RebuildEventMarks(true);
    RefBoxMarkerPositionChanged(nullptr, 0);
    ShowInEventTable(CurrentRef());
    BindPages();
  }
}

// Recomputes the extent after the list has changed. With repositionMarkers set, the new ranges are
// applied, markers 1 and 3 go back to their starting places and the whole trace is shown.
// Otherwise the box keeps its ranges and markers, and just the zoom limits, marks and texts are
// brought up to date.
void TfrmChild::UpdateRefBoxRanges(bool repositionMarkers)
{
  FRefList->UpdateExtent(true);
  // The zoom limits follow the first trace in the list, not the current one.
  if (FRefList->Count() > 0)
    SetZoomLimits(FRefList->Items(0), true);
  if (repositionMarkers) {
    ApplyRefListRanges();
    const long sum = RefBox->GetXValueMax() + RefBox->GetXValueMin();
    RefBox->MarkersBox->GetMarker(1)->SetPosition(sum / 5);
    RefBox->MarkersBox->GetMarker(3)->SetPosition(sum / 4);
    RefBox->Zoom(zcAll, zcAll);
    RefBoxMarkerPositionChanged(nullptr, 0);
    ShowTraceInfo();
  }
  RebuildEventMarks(true);
  if (IsActiveChild()) {
    RefBoxMarkerPositionChanged(nullptr, 0);
    RefBoxViewAreaChanged(RefBox->GetXBorderMin(), RefBox->GetXBorderMax(), RefBox->GetXValueMin(),
                          RefBox->GetXValueMax(), RefBox->GetYBorderMin(), RefBox->GetYBorderMax(),
                          RefBox->GetYValueMin(), RefBox->GetYValueMax());
    if (FRefListContainer != nullptr)
      FRefListContainer->Refresh();
  }
  RefBox->Invalidate();
}

// Hands the list's extent to the box and sets the grid scales to match: positions are
// hundred-thousandths of a km, levels are thousandths.
void TfrmChild::ApplyRefListRanges()
{
  RefBox->SetMinMaxValues(FRefList->XMin, FRefList->XMax, FRefList->YMin, FRefList->YMax);
  RefBox->GridMarksScaleX = 0.00001;
  RefBox->GridMarksScaleY = 0.001;
  RefBox->GridMarksOffsetX = 0;
  // Uses the sum of the two limits that the box now holds, so it must come after SetMinMaxValues.
  // It is the same kind of sum LevelToView mirrors around, here negated and scaled: 0 and 40000
  // give -40.
  RefBox->GridMarksOffsetY = (static_cast<double>(RefBox->GetYValueMin()) + RefBox->GetYValueMax()) * -0.001;
  RefBoxViewAreaChanged(RefBox->GetXBorderMin(), RefBox->GetXBorderMax(), RefBox->GetXValueMin(),
                        RefBox->GetXValueMax(), RefBox->GetYBorderMin(), RefBox->GetYBorderMax(),
                        RefBox->GetYValueMin(), RefBox->GetYValueMax());
  RefBox->Invalidate();
}

void TfrmChild::UpdateRefListView(bool)
{
  // The title and the list container belong to the active window. FActivating lets the call from
  // FormActivate through even if the host does not yet report this window as active.
  if (!IsActiveChild() && !FActivating)
    return;
  if (FRefListContainer != nullptr) {
    // The container gets a plain pointer to the list, which this window still owns. FormClose
    // therefore clears the container before it replaces the list.
    FRefListContainer->SetRefBox(RefBox);
    FRefListContainer->SetRefList(FRefList.get());
  }
  if (FHost != nullptr) {
    const TRef* current = CurrentRef();
    FHost->SetTitle(current != nullptr ? ExtractFileName(current->FileName) : UnicodeString());
  }
  ShowTraceInfo();
}

// Builds all nine texts first, then measures them and fits the panel widths, since a panel's width
// may depend on the others. Without a current trace or points the old texts stay.
void TfrmChild::ShowTraceInfo()
{
  TRef* trace = CurrentRef();
  if (trace == nullptr || PointCount(trace) <= 0)
    return;
  const TSorData& d = *trace->Data;
  TLenUnit& unit = Unit();
  const double gi = SorDistance::GroupIndex(d.FixedParameters->GI);
  const double uo = d.GeneralParameters->UO;
  const auto km = [&](double t) { return SorDistance::KmOfTimeLightAfter(t - uo, gi); };
  char text[128];
  char fibre[48];
  std::string panels[9];
  unit.FormatFibreType(fibre, sizeof(fibre), d.GeneralParameters->FT, 0);
  // The fibre caption without the number the formatter adds.
  std::string fibreCaption = fibre;
  if (const size_t dash = fibreCaption.find('-'); dash != std::string::npos)
    fibreCaption.resize(dash);
  std::snprintf(text, sizeof(text), "%s-%d", fibreCaption.c_str(), d.GeneralParameters->NW);
  panels[0] = text;
  std::snprintf(text, sizeof(text), "n=%.5lf", d.FixedParameters->GI * 0.00001);
  panels[1] = text;
  std::snprintf(text, sizeof(text), "Lmax=%s %s", Distance(km(d.FixedParameters->AR)).c_str(), unit.GetCurrentName());
  panels[2] = text;
  std::snprintf(text, sizeof(text), "Tp=%i %s",
                static_cast<int>(d.GetPulseWidthAtTime(PositionTime(trace, RefBox->GetXBorderMin()))),
                unit.GetTimeUnitName());
  panels[3] = text;
  // With an averaging override, time and count come from the override fields instead of the fixed
  // parameters.
  const bool measured = d.AveragingOverride != 0;
  const int time = measured ? d.OverrideAveragingTime : d.FixedParameters->AT;
  // A missing block or a NASF of 0 counts as 1, which also avoids dividing by zero in the next
  // line.
  const int nasf = d.ZRVParameters != nullptr && d.ZRVParameters->NASF != 0 ? d.ZRVParameters->NASF : 1;
  const int count = measured ? d.OverrideAverages : d.FixedParameters->NAV / nasf;
  if (d.ZRVParameters != nullptr && d.ZRVParameters->IsFast())
    std::snprintf(text, sizeof(text), "Time=%02.1f", time * 0.1);
  else if (d.ZRVParameters != nullptr && d.ZRVParameters->IsTimeMode())
    std::snprintf(text, sizeof(text), "Time=%02d:%02d", time / 600, (time / 10) % 60);
  else
    std::snprintf(text, sizeof(text), "Nav=%d", count);
  panels[4] = text;
  std::snprintf(text, sizeof(text), "L1=%s %s", Distance(km(d.GetStartTime())).c_str(), unit.GetCurrentName());
  panels[5] = text;
  std::snprintf(text, sizeof(text), "L2=%s %s", Distance(km(d.GetEndTime())).c_str(), unit.GetCurrentName());
  panels[6] = text;
  const double spacing =
      measured && d.MeasuredPointSpacing > 0 ? d.MeasuredPointSpacing : d.FixedParameters->GetPointSpacing();
  std::snprintf(text, sizeof(text), "dL=%.2lg %s", unit.ToSmallUnit(spacing), unit.GetSmallUnitName());
  panels[7] = text;
  std::snprintf(text, sizeof(text), "OMSN: %s", d.SupplierParameters->OMSN.c_str());
  panels[8] = text;
  // A narrow window keeps whole texts: tighter panels, then fewer of them.
  TBitmap measure;
  measure.SetSize(1, 1);
  // The texts must be measured in the status bar's own font, or the widths would not match what is
  // drawn.
  measure.Canvas()->Font()->Assign(StatusBar->Font());
  std::vector<int> needed;
  for (const std::string& panel : panels)
    needed.push_back(measure.Canvas()->TextWidth(AnsiString(panel.c_str()).ToUnicode()) + StatusPanelMargins);
  const std::vector<int> widths = FitStatusPanels(
      std::vector<int>(std::begin(StatusPanelWidths), std::end(StatusPanelWidths)), needed, StatusBar->ClientWidth());
  for (int i = 0; i < 9; ++i) {
    TStatusPanel* panel = StatusBar->Panels()->Items(i);
    if (panel->Width() != widths[static_cast<size_t>(i)])
      panel->SetWidth(widths[static_cast<size_t>(i)]);
    panel->SetText(widths[static_cast<size_t>(i)] > 0 ? AnsiString(panels[i].c_str()).ToUnicode() : UnicodeString());
  }
}

// Sets the flag that FormCloseQuery checks before it asks about saving. The marks are rebuilt
// without refreshing the event table.
void TfrmChild::MarkModified()
{
  FModified = true;
  RebuildEventMarks(false);
  RefBox->Invalidate();
}

// Builds the event bar anew from the filtered events, followed by two marks for each section. The
// order of the marks matters, because linked marks refer to each other by index. Without a trace
// or points the old marks are left in place.
void TfrmChild::RebuildEventMarks(bool refreshTable)
{
  TRef* trace = CurrentRef();
  if (trace == nullptr || PointCount(trace) <= 0)
    return;
  // The event table shows the active window's trace as it now stands.
  if (refreshTable && IsActiveChild())
    ShowInEventTable(trace);
  // Temperature mode reverses the sign, so images 1 and 2 change places for the same event value.
  const double sign = FTemperatureMode == 1 ? -1 : 1;
  FEventInfoDraw.Build(trace, sign * 1000);
  TRefEventBar& bar = RefBox->EventBar;
  bar.ClearEventList();
  const TEventFilter& filter = *trace->EventFilter;
  for (int i = 0; i < filter.GetCount(); ++i) {
    const TSorBlockKeyEvents1E* event = filter.GetEvent(i);
    if (event == nullptr)
      continue;
    auto mark = std::make_unique<TRefEventMark>();
    // The number comes from the filter, not from the mark's place in the bar: an entry without an
    // event gets no mark, and later marks then move up.
    mark->EventNumber = filter.GetEventIndex(i);
    mark->Position = static_cast<int32_t>(DistancePosition(trace, event->EPT));
    mark->Value1 = event->EL * 0.001;
    mark->LinkedMark = -1;
    const char* code = event->EC.c_str();
    const char first = code[0];
    // An empty code ends at its first character, so the second is read just when there is a first.
    const char second = first != '\0' ? code[1] : '\0';
    // The first entry gets its own image whatever its code says.
    if (i == 0) {
      mark->ImageIndex = 10;
    } else {
      if (first == '0') {
        // For a code starting with 0 the sign of the value picks the image: EL = -50 gives -0.05
        // and image 1, or image 2 in temperature mode.
        mark->ImageIndex = mark->Value1 * sign < 0 ? 1 : 2;
      } else {
        mark->ImageIndex = 0;
        mark->Value2 = event->ER * 0.001;
      }
      // These letters replace the image chosen above: O gives 7, while E and D give 5 after a
      // leading 0 and 6 otherwise.
      if (second == 'E' || second == 'D' || second == 'O')
        mark->ImageIndex = second == 'O' ? 7 : (first == '0' ? 5 : 6);
    }
    bar.AddMark(std::move(mark));
  }
  // The number of event marks, and so the index of the first section mark. It must be read before
  // the loop adds more.
  const int m = bar.GetMarksCount();
  if (const TSorBlockZRVEvents* sections = trace->Data->ZRVEvents.get()) {
    for (int j = 0; j < sections->Events.Count(); ++j) {
      const TSorBlockZRVEvents1E* section = sections->Events.At(j);
      for (int end = 0; end < 2; ++end) {
        auto mark = std::make_unique<TRefEventMark>();
        mark->ImageIndex = end == 0 ? 3 : 4;
        mark->EventNumber = j;
        mark->Position = static_cast<int32_t>(DistancePosition(trace, end == 0 ? section->ML0 : section->ML1));
        mark->Value1 = section->EL;
        // Each section adds its start and end mark together, and each points to the other. With m
        // = 5, section 1 has marks 7 and 8, linked to 8 and 7. Leaving out a single mark would
        // shift all later links.
        mark->LinkedMark = end == 0 ? m + 2 * j + 1 : m + 2 * j;
        bar.AddMark(std::move(mark));
      }
    }
  }
}

// Brings the shared parts of the program over to this window: title, event table and pages. The
// window behind loses its active mark first. The reading of the list is skipped when it is empty
// or the host is closing, but the regime is still reported and the box activated.
void TfrmChild::FormActivate(TObject*)
{
  if (FHost != nullptr)
    if (TfrmChild* behind = FHost->WindowBehind())
      behind->RefBox->EventBar.SetActiveMark(-1);
  // Must be set before UpdateRefListView, which checks it, and cleared at the end so that later
  // calls depend on the active window again.
  FActivating = true;
  if (FRefList->Count() > 0 && (FHost == nullptr || !FHost->IsClosing())) {
    UpdateRefListView();
    RebuildEventMarks(true);
    RefBoxMarkerPositionChanged(nullptr, 0);
    if (FHost != nullptr && CurrentRef() != nullptr)
      FHost->SetTitle(ExtractFileName(CurrentRef()->FileName));
    ShowInEventTable(CurrentRef());
    BindPages();
  }
  if (FHost != nullptr)
    FHost->RegimeChanged(RefBox->GetRegime());
  RefBox->Activate(true);
  FActivating = false;
}

void TfrmChild::FormDeactivate(TObject*) { RefBox->Activate(false); }

// Closes without asking when there is no host, the reminder is off, No to all was given or nothing
// was modified. Otherwise the answer decides, with CanClose starting as true.
void TfrmChild::FormCloseQuery(TObject*, bool& CanClose)
{
  CanClose = true;
  if (FHost == nullptr || !FHost->Preferences().RemindSave || FHost->NoToAllGiven() || !FModified)
    return;
  // The box is inactive while the dialog is open and is activated again whatever the answer.
  RefBox->Activate(false);
  TfrmCloseConfirm* confirm = FHost->CloseConfirm();
  const UnicodeString text = StringResource != nullptr ? StringResource->GetString(3502) : UnicodeString();
  confirm->SetText(Caption(), text);
  const int answer = confirm->ShowModal();
  RefBox->Activate(true);
  switch (answer) {
  case mrYes: {
    const TRef* base = FRefList->Count() > 0 ? FRefList->Items(0) : nullptr;
    // The first trace decides how to save: one that is modified or did not come from a file goes
    // through SaveAs. An empty list goes to Save.
    if (base != nullptr && (base->Modified != 0 || base->NotFromFile != 0))
      SaveAs();
    else
      Save();
    // A save that was cancelled or failed keeps the window and its traces.
    CanClose = !FModified;
    break;
  }
  case mrNo:
    break;
  case mrNoToAll:
    // The host remembers the answer, so the next window that asks NoToAllGiven closes without a
    // question.
    FHost->GiveNoToAll();
    break;
  // Any other answer, such as closing the dialog, keeps the window open.
  default:
    CanClose = false;
    break;
  }
}

// Lets go of everything that refers to the traces before the list is replaced: first the host,
// then the list container and the open traces, then the temperature controller. The destructor
// resets the controller again, which does nothing on an empty pointer.
void TfrmChild::FormClose(TObject*, TCloseAction& Action)
{
  Action = caFree;
  RefBox->Activate(false);
  if (FHost != nullptr)
    FHost->WindowClosed(this);
  if (FRefListContainer != nullptr)
    FRefListContainer->Clear();
  if (FHost != nullptr)
    FHost->OpenTraces().ForgetWindow(this);
  FTemperatureController.reset();
  // The traces go with the window; an empty list stays for late paints.
  FRefList = std::make_unique<TRefList>();
}
