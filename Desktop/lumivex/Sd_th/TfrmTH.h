// The analysis thresholds of the current trace: loss, reflectance,
// end-of-fibre and fibre loss.
#pragma once

#include <vcl.h>

class TRef;
class TfrmChild;

class TfrmTH : public TForm {
public:
  // The trace window's current trace; trace overrides it for tests.
  explicit TfrmTH(TfrmChild* owner, TRef* trace = nullptr);
  // Writes the four values into the trace (each x 1000 + 0.5, truncated).
  void Ok(TObject* Sender);

  TGroupBox* lblCaption;
  TLabel* lblLT;
  TLabel* lblRT;
  TLabel* lblET;
  TLabel* lblCT;
  TRxSpinEdit* EditLT;
  TRxSpinEdit* EditRT;
  TRxSpinEdit* EditET;
  TRxSpinEdit* EditCT;
  TLabel* lblLTU;
  TLabel* lblRTU;
  TLabel* lblETU;
  TLabel* lblCTU;
  TBitBtn* btnOk;
  TBitBtn* btnCancel;

private:
  TRef* FRef = nullptr;
};
