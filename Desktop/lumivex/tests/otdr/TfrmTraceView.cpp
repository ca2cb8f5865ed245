/*
 * Shows a running measurement as a curve with a line of progress text. Repaint and RefreshRibbon
 * let the recording base do its part, then invalidate the paint box, and PaintTrace redraws the
 * whole curve from Trace.
 */
#include "TfrmTraceView.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vcl;

TfrmTraceView::TfrmTraceView(TComponent* Owner) : TForm(Owner)
{
  SetCaption(u"Measurement");
  SetBorderStyle(bsSingle);
  SetPosition(poDesigned);
  SetLeft(8);
  SetTop(220);
  SetClientWidth(600);
  SetClientHeight(330);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  pbTrace = new TPaintBox(this);
  pbTrace->SetParent(this);
  pbTrace->SetBounds(0, 0, 600, 300);
  pbTrace->OnPaint = [this](TObject* sender) { PaintTrace(sender); };
  lblProgress = new TStaticText(this);
  lblProgress->SetParent(this);
  lblProgress->SetBounds(8, 308, 584, 16);
  lblProgress->SetCaption(u"No measurement");
}

void TfrmTraceView::Repaint()
{
  RecordingMeasureHost::Repaint();
  pbTrace->Invalidate();
}

void TfrmTraceView::RefreshRibbon()
{
  RecordingMeasureHost::RefreshRibbon();
  const std::string text = "Update " + std::to_string(Updates) + ", averages " +
                           std::to_string(Trace->FixedParameters ? Trace->FixedParameters->NAV : 0) + ", progress " +
                           std::to_string(Bar.Position + 1) + " of " + std::to_string(Bar.Max);
  lblProgress->SetCaption(UnicodeString(text.c_str()));
  pbTrace->Invalidate();
}

// Levels 0 dB at the top down to the trace's lowest level at the bottom.
void TfrmTraceView::PaintTrace(TObject*)
{
  TCanvas* canvas = pbTrace->Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, pbTrace->Width(), pbTrace->Height()));
  if (Trace->DataPoints == nullptr)
    return;
  const int n = Trace->DataPoints->GetPointsCount();
  if (n < 2)
    return;
  // At most -1, so a flat trace at 0 dB does not divide by zero below.
  const float lowest = std::min(Trace->DataPoints->GetMinLevel(), -1.0f);
  const int w = pbTrace->Width() - 20;
  const int h = pbTrace->Height() - 20;
  std::vector<TPoint> line;
  line.reserve(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    // Spreads the points over the width, first and last included: with 5001 points and w = 580, x
    // = 0 gives 0, x = 100 gives 863 and x = 579 gives 5000. The product is taken in 64 bits so
    // long traces do not overflow.
    const int i = static_cast<int>(static_cast<long long>(x) * (n - 1) / (w - 1));
    const float level = Trace->DataPoints->GetLevel(i);
    // With lowest -30 and h = 280, a level of -15 lands at 10 + 140 = 150.
    line.push_back(TPoint(10 + x, 10 + static_cast<int>(level / lowest * h)));
  }
  canvas->Pen()->SetColor(clBlue);
  canvas->Polyline(line);
}
