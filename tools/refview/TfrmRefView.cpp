#include "TfrmRefView.h"

#include <algorithm>
#include <cmath>

#include "sor/TSorData.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorFile.h"

namespace {

constexpr double PositionsPerKm = 1e5;
constexpr int ValuesPerDb = 1000;

}  // namespace

TfrmRefView::TfrmRefView(TComponent* AOwner, const UnicodeString& fileName) : TForm(AOwner)
{
  SetCaption(u"Trace view");
  SetPosition(poDesigned);
  SetBounds(20, 20, 760, 520);
  SetKeyPreview(true);
  // The one window of the program: closing it ends the program.
  OnClose = [](TObject*, TCloseAction&) { Application->Terminate(); };
  OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

  lblStatus = new TLabel(this);
  lblStatus->SetParent(this);
  lblStatus->SetAlign(alBottom);

  RefBox = new TRefBox(this);
  RefBox->SetParent(this);
  RefBox->MaxZoomScaleX = 1000;
  RefBox->MaxZoomScaleY = 100;
  RefBox->ZoomMode = zmCenter;
  RefBox->GridMarks = true;
  RefBox->Grid.HorLines.GradMarkFont.SetColor(clOlive);
  RefBox->Grid.VertLines.GradMarkFont.SetColor(clOlive);
  RefBox->SetMinMarkersSpace(3);

  if (!LoadTrace(fileName)) {
    lblStatus->SetCaption(u"Cannot read the trace file " + fileName);
    return;
  }
  const int xMax = static_cast<int>((values_.size() - 1) * spacing_);
  const auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
  const int margin = std::max(1000, (*hi - *lo) / 20);
  RefBox->SetOnNeedValueForPosition([this](long p) { return ValueAt(p); });
  RefBox->SetMinMaxValues(0, xMax, *lo - margin, *hi + margin);
  RefBox->GridMarksScaleX = 1e-5;
  RefBox->GridMarksOffsetX = 0;
  RefBox->GridMarksScaleY = 0.001;
  RefBox->GridMarksOffsetY = -(RefBox->GetYValueMin() + RefBox->GetYValueMax()) * 0.001;
  RefBox->OnPaint = [this](TObject* s) { DrawTrace(s); };
  RefBox->OnViewAreaChanged = [this](long, long, long, long, long, long, long, long) { ShowStatus(); };
  RefBox->OnMarkerPositionChanged = [this](TMarker*, long) { ShowStatus(); };
  RefBox->SetReadyForDrawing(1);
  TMarkersBox* mb = RefBox->MarkersBox;
  for (int i = 0; i < TRefBox::MarkerCount; ++i) {
    mb->GetMarker(i)->SetVisible(true);
    mb->SetMarkerPosition(i, static_cast<long>(xMax * (0.1 + 0.18 * i)), false);
  }
  mb->GetMarker(2)->ShowIntersection = true;
  ShowStatus();
}

bool TfrmRefView::LoadTrace(const UnicodeString& fileName)
{
  TSorData trace;
  TSorFile stream("rb", fileName.c_str());
  if (stream.GetStatus() != SorStatusOk) return false;
  try {
    trace.Read(stream);
  } catch (...) {
    return false;
  }
  const int n = trace.DataPoints->GetPointsCount();
  if (stream.GetStatus() != SorStatusOk || n < 2) return false;
  spacing_ = (trace.PointToDistance(1) - trace.PointToDistance(0)) * PositionsPerKm;
  if (!(spacing_ > 0)) return false;
  values_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    values_[static_cast<size_t>(i)] = static_cast<int>(std::lround(-trace.DataPoints->GetLevel(i) * ValuesPerDb));
  return true;
}

int TfrmRefView::ValueAt(long position) const
{
  if (values_.empty()) return 0;
  const long i = std::clamp<long>(std::lround(position / spacing_), 0, static_cast<long>(values_.size()) - 1);
  return values_[static_cast<size_t>(i)];
}

// The lowest and highest value of the points under each column, joined.
void TfrmRefView::DrawTrace(TObject*)
{
  TMarkersBox* mb = RefBox->MarkersBox;
  TCanvas* c = mb->Canvas();
  c->Brush()->SetColor(RefBox->Color());
  c->FillRect(mb->ClientRect());
  if (values_.empty()) return;
  c->Pen()->SetColor(clNavy);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetWidth(1);
  const int w = mb->ClientWidth();
  const long n = static_cast<long>(values_.size());
  int lastY = -1;
  for (int x = 0; x < w; ++x) {
    const long from = std::max(0L, static_cast<long>(std::floor(mb->PixelToPosition(x) / spacing_)));
    const long to = std::min(n - 1, static_cast<long>(std::ceil(mb->PixelToPosition(x + 1) / spacing_)));
    if (from > to) continue;
    int lo = values_[static_cast<size_t>(from)], hi = lo;
    for (long i = from + 1; i <= to; ++i) {
      lo = std::min(lo, values_[static_cast<size_t>(i)]);
      hi = std::max(hi, values_[static_cast<size_t>(i)]);
    }
    const int y1 = static_cast<int>(mb->ValueToPixel(lo));
    const int y2 = static_cast<int>(mb->ValueToPixel(hi));
    c->MoveTo(x, lastY < 0 ? y1 : lastY);
    c->LineTo(x, y1);
    c->LineTo(x, y2 + 1);
    lastY = y2;
  }
}

void TfrmRefView::FormKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
  const bool vertical = Shift.Contains(ssShift);
  switch (Key) {
  case VK_ADD:
  case 'I': RefBox->Zoom(vertical ? zcNone : zcInSmall, vertical ? zcInSmall : zcNone); break;
  case VK_SUBTRACT:
  case 'O': RefBox->Zoom(vertical ? zcNone : zcOutSmall, vertical ? zcOutSmall : zcNone); break;
  case 'A': RefBox->Zoom(zcAll, zcAll); break;
  case VK_RIGHT: RefBox->ScrollBy(50, true, true); break;
  case VK_LEFT: RefBox->ScrollBy(-50, true, true); break;
  case VK_DOWN: RefBox->ScrollBy(50, false, true); break;
  case VK_UP: RefBox->ScrollBy(-50, false, true); break;
  case 'M': RefBox->MarkersBox->ShiftMarker(2, static_cast<int>(RefBox->MarkersBox->PositionsInPixels(20)), true); break;
  default: return;
  }
  Key = 0;
}

void TfrmRefView::ShowStatus()
{
  TMarkersBox* mb = RefBox->MarkersBox;
  UnicodeString text;
  text.sprintf(u"View %.3f - %.3f km   marker 2 at %.3f km", mb->GetXBorderMin() * 1e-5, mb->GetXBorderMax() * 1e-5,
               mb->GetMarker(2)->GetPosition() * 1e-5);
  lblStatus->SetCaption(text);
}
