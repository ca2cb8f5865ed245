// The "Analysis" page: the loss and reflectance thresholds of the current
// trace; an edit switches the trace's event filtering off.
#pragma once

#include <vcl.h>

#include "Ribbonpagehandler/TRibbonPageHandler.h"

class TRef;
class TRefBox;

class TAnalysisPageHandler : public TRibbonPageHandler {
public:
  ~TAnalysisPageHandler() override;

  void Activate() override;
  void Deactivate() override { Active = false; }
  void Refresh() override;
  void Reset() override;
  virtual bool IsShown() { return Active; }

  void SetEditLT(TRxSpinEdit* edit);
  void SetEditRT(TRxSpinEdit* edit);
  void SetRef(TRef* trace) { FRef = trace; }
  void SetRefBox(TRefBox* box) { FRefBox = box; }
  void ShowThresholds();
  void ThresholdsChanged(TObject* Sender);

  TCustomAction* actEditLT = nullptr;
  TCustomAction* actEditRT = nullptr;
  TCustomAction* actEventFilter = nullptr;
  TPageCallback OnChange;

private:
  void BindEdit(TRxSpinEdit* edit);

  TRxSpinEdit* EditLT = nullptr;
  TRxSpinEdit* EditRT = nullptr;
  TRef* FRef = nullptr;
  TRefBox* FRefBox = nullptr;
  bool FUpdating = false;
};
