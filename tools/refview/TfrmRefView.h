// A window with one trace view box showing one trace file: the curve, grid
// with labels, the events along the bottom, five markers to drag, a band
// to drag for zooming, zoom and scroll by keys.
#pragma once

#include <vcl.h>

#include "Opentraces/TRef.h"
#include "TRefBox.h"
#include "TRefDraw.h"
#include "TRefEventInfoDraw.h"
#include "TRefOverview.h"

class TfrmRefView : public TForm {
public:
  TfrmRefView(TComponent* AOwner, const UnicodeString& fileName);

  TRefBox* RefBox = nullptr;
  TLabel* lblStatus = nullptr;
  TImageList* EventImages = nullptr;
  TPaintBox* OverviewBox = nullptr;

private:
  bool LoadTrace(const UnicodeString& fileName);
  void SetUpView();
  void MakeEventMarks();
  int ValueAt(long position) const;
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ShowStatus();
  void PaintOverview();
  void UpdateOverview();

  TRef Ref;
  TRefDraw Drawer;
  TRefOverview Overview;
  TRefEventInfoDraw EventInfo;
};
