/*
 * Shows one trace file in a window, with a zoomable main view, an overview strip and a status
 * line. The constructor builds the controls and loads the file; only if that succeeds does
 * SetUpView set the ranges and connect the handlers. From then on the controls drive the form
 * through these handlers: the main box asks ValueAt for trace values, and changes of view or
 * markers refresh the status line and the overview. All drawing reads the one loaded trace in Ref.
 */
#include "TfrmRefView.h"

#include <algorithm>
#include <cmath>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TViewColors.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

// One position is a centimetre and one value a thousandth of a dB, so the box can work in
// integers: 12.5 km is position 1250000.
constexpr double PositionsPerKm = 1e5;
constexpr double ValuesPerDb = 1000;
constexpr int IconSize = 12;

}  // namespace

TfrmRefView::TfrmRefView(TComponent* AOwner, const UnicodeString& fileName) : TForm(AOwner)
{
  SetCaption(u"Trace view");
  SetPosition(poDesigned);
  SetBounds(20, 20, 760, 520);
  // The form gets key presses before the focused control does.
  SetKeyPreview(true);
  // The one window of the program: closing it ends the program.
  OnClose = [this](TObject*, TCloseAction&) {
    RefBox->Activate(false);
    Application->Terminate();
  };
  OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

  lblStatus = new TLabel(this);
  lblStatus->SetParent(this);
  lblStatus->SetAlign(alBottom);

  OverviewBox = new TPaintBox(this);
  OverviewBox->SetParent(this);
  OverviewBox->SetHeight(70);
  OverviewBox->SetAlign(alTop);
  OverviewBox->SetColor(clWhite);

  RefBox = new TRefBox(this);
  RefBox->SetParent(this);
  RefBox->MaxZoomScaleX = 1000;
  RefBox->MaxZoomScaleY = 100;
  RefBox->ZoomMode = zmCenter;
  RefBox->GridMarks = true;
  RefBox->Grid.HorLines.GradMarkFont.SetColor(clOlive);
  RefBox->Grid.VertLines.GradMarkFont.SetColor(clOlive);
  RefBox->SetMinMarkersSpace(3);

  // After a failed load the window stays open with just the message; no paint handlers are set and
  // drawing is not enabled.
  if (!LoadTrace(fileName)) {
    lblStatus->SetCaption(u"Cannot read the trace file " + fileName);
    return;
  }
  SetUpView();
}

// Returns true only with a fully read trace of at least two points. A failure after opening clears
// Ref, so no half-read data stays behind.
bool TfrmRefView::LoadTrace(const UnicodeString& fileName)
{
  TSorFile stream("rb", fileName.c_str());
  if (stream.GetStatus() != SorStatusOk)
    return false;
  try {
    Ref.Data->Read(stream);
  } catch (...) {
    Ref.Clear();
    return false;
  }
  // The status is checked again because a read can fail without throwing. One point would give a
  // trace of zero length.
  if (stream.GetStatus() != SorStatusOk || Ref.Data->DataPoints->GetPointsCount() < 2) {
    Ref.Clear();
    return false;
  }
  Ref.Data->ComputeLevelRange();
  Ref.EventFilter->Update();
  Ref.Color = clNavy;
  Ref.FileName = fileName;
  return true;
}

// Values are levels mirrored about the middle of the range (Y scale 1000):
// higher levels lie higher, and the level labels read the level in dB.
void TfrmRefView::SetUpView()
{
  TSorData& data = *Ref.Data;
  const int n = data.DataPoints->GetPointsCount();
  const int xMax = static_cast<int>(data.PointToDistance(n - 1) * PositionsPerKm);
  float lowest = 0, highest = -100;
  for (int i = 0; i < n; ++i) {
    lowest = std::min(lowest, data.DataPoints->GetLevel(i));
    highest = std::max(highest, data.DataPoints->GetLevel(i));
  }
  // A twentieth of the level range, but at least 1 dB, so that a flat trace still gets some
  // height. Levels from -40 to -5 dB give 1750 and the limits -41750 and -3250.
  const int margin = std::max(1000, static_cast<int>((highest - lowest) * ValuesPerDb / 20));
  RefBox->SetOnNeedValueForPosition([this](long p) { return ValueAt(p); });
  RefBox->SetMinMaxValues(0, xMax, static_cast<int>(lowest * ValuesPerDb) - margin,
                          static_cast<int>(highest * ValuesPerDb) + margin);
  RefBox->GridMarksScaleX = 1.0 / PositionsPerKm;
  RefBox->GridMarksOffsetX = 0;
  RefBox->GridMarksScaleY = 1.0 / ValuesPerDb;
  RefBox->GridMarksOffsetY = -(RefBox->GetYValueMin() + RefBox->GetYValueMax()) / ValuesPerDb;
  RefBox->OnPaint = [this](TObject*) {
    TMarkersBox* mb = RefBox->MarkersBox;
    // The background is filled first, then the trace is drawn, then the event information over it.
    mb->Canvas()->Brush()->SetColor(RefBox->Color());
    mb->Canvas()->FillRect(mb->ClientRect());
    Drawer.Draw(&Ref, mb, PositionsPerKm, ValuesPerDb, 0);
    EventInfo.Draw(mb->ClientRect(), mb->GetValueRect(), mb->GetBorderRect(),
                   static_cast<int>(mb->GetYValueMax() + Ref.VerticalShift));
  };
  RefBox->OnViewAreaChanged = [this](long, long, long, long, long, long, long, long) {
    ShowStatus();
    // The view can change before drawing is enabled, and the overview frame must wait until then.
    if (RefBox->GetReadyForDrawing())
      Overview.DrawFrame(true, RefBox->MarkersBox->GetBorderRect());
  };
  RefBox->OnMarkerPositionChanged = [this](TMarker*, long) {
    ShowStatus();
    UpdateOverview();
  };
  OverviewBox->OnPaint = [this](TObject*) { PaintOverview(); };
  EventInfo.Init(RefBox->MarkersBox->Canvas(), TViewColors::Defaults[8], TViewColors::Defaults[9]);
  EventInfo.Build(&Ref, ValuesPerDb);
  MakeEventMarks();
  // The fit of a regime's line: through the trace values at its two ends.
  RefBox->OnApproxLineNeedData = [this](TApproxLine* line) {
    // Values 5000 at position 100000 and 5400 at 300000 give slope 0.002 and intercept 4800. Equal
    // ends give a level line instead of a division by zero.
    const double span = static_cast<double>(line->EndPos) - line->StartPos;
    const int a = ValueAt(line->StartPos), b = ValueAt(line->EndPos);
    line->LineSlope = span != 0 ? (b - a) / span : 0;
    line->LineIntercept = a - line->LineSlope * line->StartPos;
  };
  RefBox->DeadZoneLineWidth = 1;
  RefBox->ApproxMarkerOffset = xMax / 20;

  // Comes after the ranges, handlers and event marks, so that the first drawing finds them all in
  // place.
  RefBox->SetReadyForDrawing(1);
  RefBox->UpdateMarkersColors(0, nullptr);
  RefBox->SetRegime(rgLength);
  RefBox->SetViewMarkers();
  // Arrow keys move the markers wherever the focus is.
  RefBox->Activate(true);
  ShowStatus();
}

void TfrmRefView::MakeEventMarks()
{
  EventImages = new TImageList(this);
  EventImages->SetWidth(IconSize);
  EventImages->SetHeight(IconSize);
  TBitmap icon;
  icon.SetSize(IconSize, IconSize);
  TCanvas* c = icon.Canvas();
  // Fuchsia fills the background and is then named as the mask color, which leaves only the maroon
  // triangle visible.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, IconSize, IconSize));
  c->Brush()->SetColor(clMaroon);
  c->Pen()->SetColor(clMaroon);
  const TPoint triangle[3] = {TPoint(0, IconSize - 1), TPoint(IconSize - 1, IconSize - 1), TPoint(IconSize / 2, 1)};
  // By the VCL convention for open arrays, 2 is the index of the last point, not the count.
  c->Polygon(triangle, 2);
  EventImages->AddMasked(&icon, clFuchsia);
  TRefEventBar& bar = RefBox->EventBar;
  bar.ImageList = EventImages;
  bar.MarkAlign = emaCenter;
  bar.Visible = true;
  const TSorData& data = *Ref.Data;
  for (int i = 0; i < data.KeyEvents->Events.Count(); ++i) {
    auto mark = std::make_unique<TRefEventMark>();
    mark->EventNumber = i;
    // The event's time becomes a distance in km, then a whole position.
    mark->Position = static_cast<int32_t>(data.TimeToDistance(data.KeyEvents->Events.At(i)->EPT) * PositionsPerKm);
    bar.AddMark(std::move(mark));
  }
}

int TfrmRefView::ValueAt(long position) const
{
  const TSorData& data = *Ref.Data;
  const double level = data.LevelAtTime(data.DistanceToTime(position / PositionsPerKm), false);
  // The sum of the limits is the mirror: with -41750 and -3250, level -40 gives -5000 and level -5
  // gives -40000, both still inside the range.
  const long long d = static_cast<long long>(RefBox->GetYValueMin()) + RefBox->GetYValueMax();
  return static_cast<int>(d - level * ValuesPerDb);
}

void TfrmRefView::FormKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
  // Shift turns the zoom keys from the horizontal to the vertical axis. Letter cases match virtual
  // key codes, so they work with or without Shift.
  const bool vertical = Shift.Contains(ssShift);
  switch (Key) {
  case VK_ADD:
  case 'I':
    RefBox->Zoom(vertical ? zcNone : zcInSmall, vertical ? zcInSmall : zcNone);
    break;
  case VK_SUBTRACT:
  case 'O':
    RefBox->Zoom(vertical ? zcNone : zcOutSmall, vertical ? zcOutSmall : zcNone);
    break;
  case 'A':
    RefBox->Zoom(zcAll, zcAll);
    break;
  case 'L':
    RefBox->ScrollBy(50, true, true);
    break;
  case 'H':
    RefBox->ScrollBy(-50, true, true);
    break;
  case 'R': {
    // Length, approximation, damping, dead zone, landmark, length ...
    static const TRefRegime cycle[] = {rgLength, rgApprox, rgDamping, rgDeadZone, rgLandmark};
    // A regime outside the cycle leads to the first one, as does the last: (4 + 1) % 5 is 0.
    int next = 0;
    for (int i = 0; i < 5; ++i)
      if (cycle[i] == RefBox->GetRegime())
        next = (i + 1) % 5;
    RefBox->SetRegime(cycle[next]);
    break;
  }
  case 'M':
    RefBox->MarkersBox->ShiftMarker(2, static_cast<int>(RefBox->MarkersBox->PositionsInPixels(20)), true);
    break;
  case 'E':
    // Steps to the next event and wraps after the last; max keeps the divisor from being 0 when
    // there are no events.
    RefBox->EventBar.SetActiveMark((RefBox->EventBar.GetActiveMark() + 1) %
                                   std::max(1, RefBox->EventBar.GetMarksCount()));
    break;
  default:
    return;
  }
  // Marks the key as handled; other keys returned above with their code intact.
  Key = 0;
}

// The whole trace, the frame of the shown range and markers 1 and 3.
void TfrmRefView::PaintOverview()
{
  TCanvas* c = OverviewBox->Canvas();
  Overview.Init(c, OverviewBox->ClientRect());
  const TRect data = RefBox->MarkersBox->GetValueRect();
  const TRect frame = RefBox->MarkersBox->GetBorderRect();
  Overview.DrawRef(&Ref, &data, &frame, PositionsPerKm, ValuesPerDb, 0, true, true, true);
  // Repainting the trace covers the markers, so they are drawn again.
  UpdateOverview();
}

void TfrmRefView::UpdateOverview()
{
  // Marker changes can arrive before there is anything to draw on.
  if (!RefBox->GetReadyForDrawing() || !OverviewBox->Parent())
    return;
  TMarkersBox* mb = RefBox->MarkersBox;
  Overview.DrawMarkers(mb->GetMarker(1)->GetPosition(), mb->GetMarker(3)->GetPosition(), true);
}

void TfrmRefView::ShowStatus()
{
  TMarkersBox* mb = RefBox->MarkersBox;
  UnicodeString text;
  // Position 1234567 reads as 12.346 km, that is, to the metre.
  text.sprintf(u"View %.3f - %.3f km   markers 1 and 3 at %.3f and %.3f km", mb->GetXBorderMin() / PositionsPerKm,
               mb->GetXBorderMax() / PositionsPerKm, mb->GetMarker(1)->GetPosition() / PositionsPerKm,
               mb->GetMarker(3)->GetPosition() / PositionsPerKm);
  lblStatus->SetCaption(text);
}
