// The host program's stand-in for a trace window: the measured trace drawn
// as it grows, with the status-bar progress as a text.
#pragma once

#include "RecordingMeasureHost.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/TForm.h"
#include "vcl/TPaintBox.h"

class TfrmTraceView : public vcl::TForm, public RecordingMeasureHost {
public:
  explicit TfrmTraceView(vcl::TComponent* Owner);

  void Repaint() override;
  void RefreshRibbon() override;

  vcl::TPaintBox* pbTrace;
  vcl::TStaticText* lblProgress;

private:
  void PaintTrace(vcl::TObject* Sender);
};
