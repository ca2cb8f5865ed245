/*
 * Draws a menu entry as a small trace picture with the file name beside it. The picture is painted
 * into a private bitmap through overview_, which is bound to that bitmap's canvas at construction,
 * and DrawItem refreshes it on each paint so the menu follows the trace and its box. The trace and
 * box are borrowed pointers and must stay valid while the entry can be drawn.
 */
#include "TOverviewMenuItem.h"

#include "Opentraces/TRef.h"
#include "TRefBox.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

TOverviewMenuItem::TOverviewMenuItem(TComponent* AOwner, TRef* trace, TRefBox* box)
    : TMenuItem(AOwner), trace_(trace), box_(box), bitmap_(std::make_unique<TBitmap>())
{
  bitmap_->SetSize(ThumbWidth, ThumbHeight);
  overview_.Init(bitmap_->Canvas(), TRect(0, 0, ThumbWidth, ThumbHeight));
  if (trace_ != nullptr)
    SetCaption(ExtractFileName(trace_->FileName));
  OnMeasureItem = [this](TObject* s, TCanvas* c, int& w, int& h) { MeasureItem(s, c, w, h); };
  OnAdvancedDrawItem = [this](TObject* s, TCanvas* c, TRect r, TOwnerDrawState st) { DrawItem(s, c, r, st); };
}

TOverviewMenuItem::~TOverviewMenuItem() = default;

void TOverviewMenuItem::MeasureItem(TObject*, TCanvas*, int& Width, int& Height)
{
  // Two pixels of margin above and below the picture: 50 + 4 = 54, matching the offset of 2 in
  // DrawItem.
  Height = ThumbHeight + 4;
  Width = 200;
}

void TOverviewMenuItem::DrawOverview()
{
  // Without a trace, its data or a box the bitmap keeps its present content, and DrawItem still
  // copies it.
  if (trace_ == nullptr || trace_->Data == nullptr || box_ == nullptr)
    return;
  const TSorBlockZRVParameters* zrv = trace_->Data->ZRVParameters.get();
  const bool temperature = zrv != nullptr && std::string(zrv->TYP.c_str()) == "TC";
  const TRect valueRect = box_->MarkersBox->GetValueRect();
  const TRect borderRect = box_->MarkersBox->GetBorderRect();
  // A trace of type "TC" is drawn with the opposite sign of the vertical factor, -1000 instead of
  // 1000.
  overview_.DrawRef(trace_, &valueRect, &borderRect, 100000, temperature ? -1000 : 1000, 0, true, true, true);
}

void TOverviewMenuItem::DrawItem(TObject*, TCanvas* ACanvas, TRect ARect, TOwnerDrawState)
{
  DrawOverview();
  ACanvas->FillRect(ARect);
  ACanvas->Draw(ARect.Left, ARect.Top + 2, bitmap_.get());
  // Centres the name in the row: with a height of 54 and a text height of 14 it starts 20 pixels
  // down.
  const int textTop = ARect.Top + (ARect.Height() - ACanvas->TextHeight(u"W")) / 2;
  ACanvas->TextOut(ARect.Left + ThumbWidth + 10, textTop, Caption());
}
