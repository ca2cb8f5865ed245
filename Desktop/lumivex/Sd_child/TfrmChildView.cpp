// The trace window's strings, colours and preferences, the trace list's
// per-trace operations and the temperature monitor of a "TC" window.
#include <algorithm>
#include <cmath>

#include "InfoLineFit.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "Opentraces/TViewColors.h"
#include "Sd_prefs/TRefPreferences.h"
#include "TBalloonTip.h"
#include "TTemperatureController.h"
#include "TfrmChild.h"
#include "TfrmRefListContainer.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TStringResource.h"
#include "sor/SorDistance.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorData.h"

namespace {

// The fallback is used only when no string resource is loaded at all.
UnicodeString TableText(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(fallback);
}

constexpr TColor TemperatureBoxColor = 12701949;

}  // namespace

void TfrmChild::LoadLanguageStrings()
{
  FDivText = AnsiString(TableText(2501, u"div"));
  lblBuffer->SetCaption(TableText(2511, u"Buffer:"));
  lblTemplate->SetCaption(TableText(2512, u"Template:"));
  UnicodeString templateT = lblTemplate->Caption();
  // Positions count from 1 and 0 means not found. In "Template:" the colon is at 9, which gives
  // "Template-T:". A translation without a colon gets the "-T" at its front.
  const int colon = templateT.Pos(u":");
  templateT.Insert(u"-T", colon > 0 ? colon : 1);
  lblTemplateT->SetCaption(templateT);
  lblTemplateT->SetVisible(false);
  lblRefTemplateTName->SetVisible(true);
  // The division text has changed and is part of the view texts, so these are written anew.
  RefreshView(false);
}

// With false the view area texts are rebuilt from the current borders. With true the borders count
// as unchanged and the host is told the regime instead. Marker values and info lines are renewed
// both ways.
void TfrmChild::RefreshView(bool withRegime)
{
  if (!withRegime)
    RefBoxViewAreaChanged(RefBox->GetXBorderMin(), RefBox->GetXBorderMax(), RefBox->GetXValueMin(),
                          RefBox->GetXValueMax(), RefBox->GetYBorderMin(), RefBox->GetYBorderMax(),
                          RefBox->GetYValueMin(), RefBox->GetYValueMax());
  RefBoxMarkerPositionChanged(nullptr, 0);
  ShowTraceInfo();
  if (withRegime && FHost != nullptr)
    FHost->RegimeChanged(RefBox->GetRegime());
}

void TfrmChild::ApplyColors()
{
  // A window without a host uses the default colours.
  const TViewColors fallback;
  const TViewColors& colours = FHost != nullptr ? FHost->ViewColors() : fallback;
  long values[TViewColors::Count];
  for (int i = 0; i < TViewColors::Count; ++i)
    values[i] = static_cast<long>(colours.Colors[static_cast<size_t>(i)]);
  RefBox->UpdateMarkersColors(TViewColors::Count, values);
  FEventInfoDraw.Init(RefBox->MarkersBox->Canvas(), colours.Colors[8], colours.Colors[9]);
  RefBox->Grid.HorLines.GradMarkFont.SetColor(colours.Colors[11]);
  RefBox->Grid.VertLines.GradMarkFont.SetColor(colours.Colors[11]);
  // Set after the general colours, so that a temperature window ends up with its own box colour.
  if (FTemperatureMode == 1)
    RefBox->SetColor(TemperatureBoxColor);
  // The gradient is used only while the background colour is still the default. Once another is
  // chosen, RefBoxPaint fills the box with a plain colour.
  FGradientBackground = colours.Colors[TViewColors::Background] == TViewColors::Defaults[TViewColors::Background];
}

void TfrmChild::ApplyPreferences()
{
  const TRefPreferences fallback;
  const TRefPreferences& p = FHost != nullptr ? FHost->Preferences() : fallback;
  // A temperature window does not scroll vertically by itself, whatever the preference says.
  RefBox->AutoScrollV = FTemperatureMode == 1 ? false : p.AutoScrollV != 0;
  RefBox->EventBar.Visible = p.ShowEventBar != 0;
  RefBox->Grid.HorLines.Visible = p.ShowGrid != 0;
  RefBox->Grid.VertLines.Visible = p.ShowGrid != 0;
  RefBox->SetGridMarks(p.ShowGridMarks != 0);
  // The speeds are stored as whole numbers with different scales: 25 becomes 0.25 for the low
  // speed and 2.5 for the high one.
  RefBox->MarkerMoveSpeedLo = p.MarkerSpeedLo * 0.01;
  RefBox->MarkerMoveSpeedHi = p.MarkerSpeedHi * 0.1;
  RefBox->MarkerAccelDelay = p.AccelDelay;
  RefBox->ZoomMode = static_cast<TZoomMode>(p.ZoomMode);
  RefBox->ZoomScaleLargeHorz = p.ZoomHorzValue;
  RefBox->ZoomScaleLargeVert = p.ZoomVertValue;
  RefBox->Invalidate();
}

int TfrmChild::GetRefCount() const { return FRefList->Count(); }

// Removes a trace from the list, but never the last one, since the window needs one to show.
void TfrmChild::DeleteRef(int index)
{
  if (FRefList->Count() < 2)
    return;
  // When the current trace is the one to go, the entry before it is selected first, so deleting
  // current trace 3 selects 2. At index 0 there is none before it and the selection is left alone.
  if (FRefList->CurrentIndex > 0 && FRefList->CurrentIndex == index && FRefListContainer != nullptr)
    FRefListContainer->SetItemIndex(index - 1);
  FRefList->Delete(index);
  const TRefRegime regime = RefBox->GetRegime();
  // Going through rgNone makes the box enter its regime afresh with the traces that are left.
  RefBox->SetRegime(rgNone);
  RefBox->SetRegime(regime);
  UpdateRefListView(false);
  RebuildEventMarks(true);
  RefBox->Invalidate();
}

void TfrmChild::HideRef(int index)
{
  if (index < 0 || index >= FRefList->Count())
    return;
  FRefList->Items(index)->Hidden = 1;
  RefBox->Invalidate();
}

void TfrmChild::ShowRef(int index)
{
  if (index < 0 || index >= FRefList->Count())
    return;
  FRefList->Items(index)->Hidden = 0;
  RefBox->Invalidate();
}

void TfrmChild::ShowRefProperties(int index)
{
  if (index < 0 || index >= FRefList->Count() || Modules == nullptr)
    return;
  if (Modules->DoInfo(FRefList->Items(index), Application, false))
    FModified = true;
}

// The tip is placed in pixels, so each zoom or scroll means finding its place again.
void TfrmChild::RefBoxZoom(TObject*)
{
  if (FTemperatureMode == 1 && FHost != nullptr && FHost->Preferences().ShowMaxTemperatureTip)
    PlaceMaxTemperatureTip();
}

void TfrmChild::RefBoxScrolled(TObject* Sender) { RefBoxZoom(Sender); }

// Builds the controller, its excess frame and the tip, in this order, because placing the tip asks
// the controller for the hottest point. Does nothing in a window that is not in temperature mode
// or has no trace.
void TfrmChild::InitTemperatureMonitor()
{
  if (FTemperatureMode != 1 || CurrentRef() == nullptr)
    return;
  FTemperatureController = std::make_unique<TTemperatureController>(CurrentRef()->Data.get());
  FTemperatureController->CreateExcessFrame(this);
  if (FHost != nullptr)
    FTemperatureController->SetAlertPlayer(FHost->AlertPlayer());
  FMaxTemperatureTip = new TBalloonTip(RefBox);
  // Hidden at first; PlaceMaxTemperatureTip decides whether it shows.
  FMaxTemperatureTip->SetVisible(false);
  FMaxTemperatureTip->SetLeft(20);
  FMaxTemperatureTip->SetTop(20);
  FMaxTemperatureTip->SetAnchorRect(RefBox->ClientRect());
  if (FHost == nullptr || FHost->Preferences().ShowMaxTemperatureTip) {
    PlaceMaxTemperatureTip();
  }
  if (FTemperatureController->CheckThresholds())
    FTemperatureController->ShowExcessFrame();
  else
    FTemperatureController->HideExcessFrame();
}

// Finds the hottest point in the visible part of the fibre and puts the tip's data together for
// it. The search is limited to the overlap of the view and the stretch between the events.
void TfrmChild::PlaceMaxTemperatureTip()
{
  TRef* trace = CurrentRef();
  // A missing trace has no check of its own, so PointCount must answer 0 or less for null.
  const int n = PointCount(trace);
  if (n <= 0)
    return;
  const TSorData& d = *trace->Data;
  // The visible range is widened by a point or two at each side, so that a point at the very edge
  // is still found, and then held within 0 to n - 1.
  int first = static_cast<int>(std::trunc(d.TimeToPoint(PositionTime(trace, RefBox->GetXBorderMin())) - 1));
  first = std::max(first, 0);
  int last = static_cast<int>(std::trunc(d.TimeToPoint(PositionTime(trace, RefBox->GetXBorderMax())) + 2));
  if (last >= n)
    last = n - 1;
  const int events = d.KeyEvents != nullptr ? d.KeyEvents->Events.Count() : 0;
  int a = 0, z = n - 1;
  if (events > 0) {
    // The search runs from the second event to the last one. With a single event both ends fall on
    // it, and without events the whole trace counts.
    a = static_cast<int>(std::trunc(d.TimeToPoint(d.KeyEvents->Events.At(events > 1 ? 1 : 0)->EPT)));
    z = static_cast<int>(std::trunc(d.TimeToPoint(d.KeyEvents->Events.At(events - 1)->EPT)));
  }
  // False only when the view lies wholly before or wholly behind the stretch searched.
  const bool show = !((first < a && last < a) || (z < first && z < last));
  const int from = std::max(first, a), to = std::min(last, z);
  if (FTemperatureController == nullptr)
    return;
  // The current trace may have changed since the controller was made, so it is handed over before
  // each search.
  FTemperatureController->SetTrace(trace->Data.get());
  int point = 0;
  const double temperature = FTemperatureController->GetMaxTemperature(from, to, &point);
  TMarkersBox* box = RefBox->MarkersBox;
  const int px =
      static_cast<int>(box->PositionToPixel(static_cast<long>(std::trunc(d.PointToDistance(point) * 100000))));
  // Temperatures are stored as the level -T, so adding the level does the mirroring. With limits
  // that sum to 100000 and no shift, 30 degrees give 100000 - 30000 = 70000.
  const double value = static_cast<double>(RefBox->GetYValueMin()) + RefBox->GetYValueMax() + trace->VerticalShift +
                       1000 * d.DataPoints->GetLevel(point);
  const int py = static_cast<int>(box->ValueToPixel(static_cast<int>(value)));
  // The same pixel as last time means the tip is left as it is, including whether it shows. A
  // change that does not move the point is therefore not picked up here.
  if (px == FTipPixelX && py == FTipPixelY)
    return;
  if (FMaxTemperatureTip != nullptr) {
    TSorBlockKeyEvents1E* event = nullptr;
    double offset = 0;
    const int index = FTemperatureController->FindNearestEvent(point, &event, &offset);
    // At or below this mark no temperature was found, and the tip says so instead of showing
    // numbers.
    if (temperature <= TTemperatureController::NoTemperature) {
      FMaxTemperatureTip->SetNoTemperature();
      FMaxTemperatureTip->SetVisible(show);
    } else if (event != nullptr) {
      FMaxTemperatureTip->SetReferenceNumber(index);
      FMaxTemperatureTip->SetReferenceName(AnsiString(event->CMT.c_str()).ToUnicode());
      FMaxTemperatureTip->SetTemperature(temperature);
      FMaxTemperatureTip->SetDistance(d.PointToDistance(point));
      FMaxTemperatureTip->SetReferenceOffset(offset);
      FMaxTemperatureTip->SetVisible(show);
    } else {
      // There is a temperature but no event to refer it to, so the tip is hidden.
      FMaxTemperatureTip->SetVisible(false);
    }
  }
  FTipPixelX = px;
  FTipPixelY = py;
}

// Checks the thresholds again and shows or hides the frame to match. InitTemperatureMonitor does
// the same once at the start.
void TfrmChild::ShowTemperatureExcess()
{
  if (FTemperatureController == nullptr)
    return;
  if (FTemperatureController->CheckThresholds())
    FTemperatureController->ShowExcessFrame();
  else
    FTemperatureController->HideExcessFrame();
}

void TfrmChild::UpdateMaxTemperatureTip()
{
  if (FMaxTemperatureTip != nullptr && FHost != nullptr)
    FMaxTemperatureTip->SetVisible(FHost->Preferences().ShowMaxTemperatureTip != 0);
}

// Shows the frame without checking the thresholds.
void TfrmChild::ShowExcessFrame()
{
  if (FTemperatureMode == 1 && FTemperatureController != nullptr)
    FTemperatureController->ShowExcessFrame();
}

bool TfrmChild::HasTemperatureExcess()
{
  return FTemperatureController != nullptr && FTemperatureController->CheckThresholds();
}

// Only loads the values. The frame follows with the next ShowTemperatureExcess.
void TfrmChild::ReloadTemperatureThresholds()
{
  if (FTemperatureController != nullptr)
    FTemperatureController->LoadThresholds();
}

void TfrmChild::FormResize(TObject*)
{
  if (FTemperatureMode == 1 && FTemperatureController != nullptr)
    FTemperatureController->CenterExcessFrame();
  // The info lines fit the new width.
  ShowTraceInfo();
  FitViewTexts();
}

// Shares the bottom panel between the view texts and the trace names. Called after each change of
// the texts and of the window's width.
void TfrmChild::FitViewTexts()
{
  // The view texts keep their whole width; the names beside them take
  // what is left.
  TBitmap measure;
  // The bitmap is never shown; it only lends a canvas on which the captions are measured in the
  // label's font.
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(lblViewAreaX->Font());
  // Left edge, the wider caption and a gap of 8: with 10, 180 and 210 the texts need 228.
  const int texts = lblViewAreaX->Left() +
                    std::max(measure.Canvas()->TextWidth(lblViewAreaX->Caption()),
                             measure.Canvas()->TextWidth(lblViewAreaY->Caption())) +
                    8;
  const int width = FitNamesPanel(NamesPanelWidth, 80, panBottom->ClientWidth(), panLblsName->Width(), texts);
  // Set only on a real change, which avoids a needless new layout on every call.
  if (panLbls->Width() != width)
    panLbls->SetWidth(width);
}
