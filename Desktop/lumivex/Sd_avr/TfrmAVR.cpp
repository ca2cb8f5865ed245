/*
 * Shows how the noise level of a trace changed with the number of repetitions, as text and as a
 * plot on a logarithmic axis, together with several dynamic range figures. The constructor builds
 * the controls first, because ShowStatistics writes into the labels and the image. ShowStatistics
 * checks the trace and its blocks, draws the noise steps, works out the range at the first marker
 * and ends by calling ShowDynamicRange98, which relies on those checks. Levels are held in
 * thousandths of a dB until they are printed.
 */
#include "TfrmAVR.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Opentraces/TRef.h"
#include "analysis/LineFits.h"
#include "sor/SorDistance.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

UnicodeString U(const char* text) { return AnsiString(text).ToUnicode(); }

double TimeOfKm(const TSorData& d, double km)
{
  // UO is added because trace times include that offset. The peak's distance in ShowStatistics
  // subtracts it again.
  return SorDistance::TimeOfKmLightFirst(km, SorDistance::GroupIndex(d.FixedParameters->GI)) + d.GeneralParameters->UO;
}

}  // namespace

TfrmAVR::TfrmAVR(TComponent* owner, TRef* trace, double x1, double x3) : TForm(owner)
{
  SetCaption(u"AVR");
  SetClientWidth(348);
  SetClientHeight(300);
  SetColor(clWindow);
  Font()->SetName(u"MS Sans Serif");
  Font()->SetHeight(-11);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  SetBorderIcons(TBorderIcons() << biSystemMenu);
  panBottom = new TPanel(this);
  panBottom->SetParent(this);
  panBottom->SetAlign(alBottom);
  panBottom->SetHeight(61);
  panBottom->SetBevelOuter(bvNone);
  panBottom->SetCaption(u"");
  Image = new TImage(this);
  Image->SetParent(this);
  Image->SetAlign(alClient);
  Image->Picture()->Bitmap()->SetSize(348, 239);
  TLabel** labels[4] = {&lblX, &lblY, &lblDB, &lblDR98};
  for (int i = 0; i < 4; ++i) {
    auto* label = new TLabel(this);
    label->SetParent(panBottom);
    label->SetLeft(3);
    label->SetTop(4 + 14 * i);
    label->SetCaption(u"");
    *labels[i] = label;
  }
  btnOk = new TButton(this);
  btnOk->SetParent(panBottom);
  btnOk->SetBounds(276, 4, 39, 25);
  btnOk->SetCaption(u"Ok");
  // With both Cancel and Default set, Escape and Enter each press this button.
  btnOk->SetCancel(true);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrCancel);
  btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
  if (trace != nullptr) {
    SetCaption(trace->FileName);
    ShowStatistics(trace, x1, x3);
  }
}

double TfrmAVR::Enob(const TSorData& d)
{
  if (!d.ZRVParameters)
    return 0;
  // The unsigned cast keeps levels above 32.767 dB positive when the field is a signed 16-bit one.
  const double snl = static_cast<uint16_t>(d.ZRVParameters->SNL) * 0.001;
  const double po = static_cast<uint16_t>(d.FixedParameters->PO) * 0.001;
  const int averages = std::min<int>(d.FixedParameters->NAV, d.ZRVParameters->NASF);
  // No averages recorded counts as one.
  return std::log2(std::pow(10.0, (snl - po) / 5)) / std::sqrt(averages > 0 ? averages : 1);
}

void TfrmAVR::ShowStatistics(TRef* trace, double x1, double x3)
{
  if (trace == nullptr || !trace->Data->DataPoints || trace->Data->DataPoints->GetPointsCount() < 10)
    return;
  TSorData& d = *trace->Data;
  if (!d.ZRVParameters)
    return;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  // A record without NASF counts one step per repetition.
  const int32_t nasf = z.NASF != 0 ? z.NASF : 1;
  const int steps = std::max<int>(1, z.TNL);
  // Steps are numbered from 1, as GetNoiseLevel is called, so element 0 stays unused and the
  // vectors need one extra place.
  std::vector<long> noise(static_cast<size_t>(steps) + 1), reps(static_cast<size_t>(steps) + 1);
  for (int i = 1; i <= steps; ++i) {
    int16_t level = 0;
    int32_t r = 0;
    z.GetNoiseLevel(static_cast<uint16_t>(i), level, r);
    noise[static_cast<size_t>(i)] = static_cast<uint16_t>(level);
    reps[static_cast<size_t>(i)] = r / nasf;
  }
  const long X1 = reps[1], X2 = reps[static_cast<size_t>(steps)];
  const long Y0 = noise[1], YN = noise[static_cast<size_t>(steps)];
  long lo = noise[1], hi = noise[1];
  for (int i = 2; i <= steps; ++i) {
    const long v = noise[static_cast<size_t>(i)];
    if (v < lo)
      lo = v;
    else if (v > hi)
      hi = v;
  }
  const long span0 = hi - lo;
  // The height of the plot becomes a multiple of 5000, so each of the five divisions is a whole
  // number of dB. For lo = 8000 and hi = 20000, span0 is 12000, e = trunc(3.4) = 3 and span =
  // 15000. The margin is then 1500, top = 21000 and bottom = 6000.
  const long e = static_cast<long>(std::trunc(span0 * 0.0002 + 1));
  const long span = 5000 * e;
  const long margin = (span - span0) / 2;
  const long top = static_cast<int16_t>(((hi + margin) / 1000) * 1000);
  const long bottom = top - span;
  char text[256];
  std::snprintf(text, sizeof(text), "X1 = %ld, X2 = %ld rep,   Y1 = %.2lf, Y2 = %.2lf", X1, X2, bottom * 0.001,
                top * 0.001);
  lblX->SetCaption(U(text));
  char noiseText[96];
  if (z.LFPO == 0)
    std::snprintf(noiseText, sizeof(noiseText), "Y0 = %.2lf dB", Y0 * 0.001);
  else
    std::snprintf(noiseText, sizeof(noiseText), "Y0 = %.2lf dB / %.2lf dB", (Y0 - z.LFPO) * 0.001, Y0 * 0.001);
  std::snprintf(text, sizeof(text), "%s  ENOB = %.2lf", noiseText, Enob(d));
  std::string yText = text;
  // The plot needs more than one repetition count, rising.
  if (X2 > X1) {
    // Adding 1 puts the first count at log2(1) = 0, the left edge, and the last at the full width.
    // With X1 = 1 and X2 = 1024, count 32 lands at 5/10 of the width.
    const double n = static_cast<double>(X2 - X1 + 1);
    TBitmap* bitmap = Image->Picture()->Bitmap();
    const int W = Image->ClientWidth() > 0 ? Image->ClientWidth() : 348;
    const int H = Image->ClientHeight() > 0 ? Image->ClientHeight() : 239;
    bitmap->SetSize(W, H);
    TCanvas* c = bitmap->Canvas();
    const double kx = W / std::log2(n);
    const double ky = static_cast<double>(H) / (top - bottom);
    const auto px = [&](double r) { return static_cast<int>(kx * std::log2(r - X1 + 1)); };
    const auto py = [&](double v) { return static_cast<int>(ky * (top - v)); };
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, W, H));
    c->Pen()->SetColor(clOlive);
    for (int i = 0; i <= 5; ++i) {
      const int y = static_cast<int>(ky * (span - i * span / 5.0));
      c->MoveTo(0, y);
      c->LineTo(static_cast<int>(kx * std::log2(n)), y);
      const int x = static_cast<int>(kx * std::log2(n) * 0.2 * i);
      c->MoveTo(x, 0);
      c->LineTo(x, static_cast<int>(ky * span));
    }
    c->Pen()->SetColor(clRed);
    c->MoveTo(0, py(noise[1]));
    for (int i = 2; i <= steps; ++i)
      c->LineTo(px(reps[static_cast<size_t>(i)]), py(noise[static_cast<size_t>(i)]));
    c->Pen()->SetColor(clGreen);
    // Starts from the pen position left by the last red segment, so it must follow the loop
    // directly. Both green lines rise by 2.5 dB for each tenfold count: this one ends at YN, the
    // one below starts at Y0.
    c->LineTo(0, static_cast<int>(ky * (top - YN + 2500 * std::log10(n))));
    // dQ is how far YN stays below the end of the line from Y0. For n = 100, Y0 = 10000 and YN =
    // 14000 the line ends at 15000, so dQ is 1.00 dB.
    std::snprintf(text, sizeof(text), " dQ = %.2lf dB", (Y0 - YN + 2500 * std::log10(n)) * 0.001);
    yText += text;
    c->MoveTo(0, static_cast<int>(ky * (top - Y0)));
    c->LineTo(static_cast<int>(kx * std::log2(n)), static_cast<int>(ky * (top - Y0 - 2500 * std::log10(n))));
    Image->Invalidate();
  }
  lblY->SetCaption(U(yText.c_str()));
  const double tEnd = std::trunc(d.GetEndTime());
  double tMax = 0;
  // The peak is looked for in the second half of the trace's time range.
  const double pMax = d.FindMaxLevel(std::trunc(tEnd * 0.5), tEnd, tMax);
  const double p0 = d.LevelAtTime(TimeOfKm(d, x1), true);
  const double kmMax = (tMax - d.GeneralParameters->UO) * SorDistance::TimeUnitS * SorDistance::LightKmPerS /
                       SorDistance::GroupIndex(d.FixedParameters->GI);
  std::snprintf(text, sizeof(text), "P0 = %.2lf dB, DRs = %.2lf dB, DRp(%.3f) = %.2lf dB", p0, YN * 0.001 + p0, kmMax,
                p0 - pMax);
  lblDB->SetCaption(U(text));
  ShowDynamicRange98(trace, x1, x3);
}

void TfrmAVR::ShowDynamicRange98(TRef* trace, double x1, double x3)
{
  TSorData& d = *trace->Data;
  const int M = d.DataPoints->GetPointsCount();
  // k is 2 % of the points in the last third: 30100 points give 10033 and then 200. Below 150
  // points it is 0 and no level can be taken.
  const int k = static_cast<int>(std::trunc((M / 3) * 0.02));
  if (k <= 0) {
    // Too few points in the last third for a 2 % level.
    lblDR98->SetCaption(u"DR98 = -");
    return;
  }
  float minLevel = 0, maxLevel = 0;
  int32_t minIndex = 0, maxIndex = 0;
  d.DataPoints->FindMinMax(M, minLevel, minIndex, maxLevel, maxIndex);
  // Holds the k highest different levels in falling order. Filling it with the lowest level lets
  // each higher one push its way in.
  std::vector<double> highest(static_cast<size_t>(k), minLevel);
  for (int p = (M / 3) * 2; p < M; ++p) {
    double carried = d.DataPoints->GetLevel(p);
    size_t j = 0;
    while (j < highest.size() && highest[j] > carried)
      ++j;
    if (j < highest.size() && highest[j] == carried)
      continue;
    // Inserts the level and moves the smaller ones down. With 9, 7, 5 in the list, a level of 8
    // gives 9, 8, 7 and the 5 drops out.
    for (; j < highest.size(); ++j)
      if (highest[j] < carried)
        std::swap(highest[j], carried);
  }
  // The last entry is the smallest one kept, so about 2 % of the last third lies at or above it,
  // not counting repeated levels.
  const double l98 = highest.back();
  double slope = 0, intercept = 0;
  FitLine(d, TimeOfKm(d, x1), TimeOfKm(d, x3), slope, intercept, 1.0);
  // The line fitted between the two markers is extended back to the start of the trace, and the
  // range is measured from there.
  const double ls = slope * d.GetStartTime() + intercept;
  char text[160];
  std::snprintf(text, sizeof(text), "DR98(%.2lf dB) = %.2lf dB, DR98(+1.5) = %.2lf dB", l98, ls - l98, ls - l98 + 1.5);
  lblDR98->SetCaption(U(text));
}
