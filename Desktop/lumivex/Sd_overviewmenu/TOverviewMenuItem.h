// One entry of the window menu: a thumbnail of a trace window's current
// trace beside the trace's file name.
#pragma once

#include <memory>

#include <vcl.h>

#include "Refoview/TRefOverview.h"

class TRef;
class TRefBox;

class TOverviewMenuItem : public TMenuItem {
public:
  static constexpr int ThumbWidth = 67;
  static constexpr int ThumbHeight = 50;

  TOverviewMenuItem(TComponent* AOwner, TRef* trace, TRefBox* box);
  ~TOverviewMenuItem() override;

  // The thumbnail drawn again from the trace and what its box shows.
  void DrawOverview();
  TBitmap* Thumbnail() const { return bitmap_.get(); }
  TRef* Trace() const { return trace_; }

  void MeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
  void DrawItem(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State);

private:
  TRef* trace_;
  TRefBox* box_;
  std::unique_ptr<TBitmap> bitmap_;
  TRefOverview overview_;
};
