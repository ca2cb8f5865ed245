// The "Trace" page: backscatter and reflection coefficients, the group
// index with the marker distances it gives, the user offset and the
// trace's measurement texts.
#pragma once

#include <vcl.h>

#include "Ribbonpagehandler/TRibbonPageHandler.h"

class TRef;
class TRefBox;

class TTraceInfoPageHandler : public TRibbonPageHandler {
public:
  ~TTraceInfoPageHandler() override;

  void Activate() override;
  void Deactivate() override { Active = false; }
  void Refresh() override { Activate(); }
  void Reset() override;
  virtual bool IsShown() { return Active; }

  void SetRIEdit(TRxSpinEdit* edit);
  void SetBCEdit(TRxSpinEdit* edit);
  void SetUOEdit(TRxSpinEdit* edit);
  void SetRef(TRef* trace) { FRef = trace; }
  void SetRefBox(TRefBox* box) { FRefBox = box; }
  void LoadTraceParameters();
  void BackscatterChanged(TObject* Sender);
  void GroupIndexChanged(TObject* Sender);
  void UserOffsetChanged(TObject* Sender);
  double ReflectionCoefficient() const { return FReflectionCoefficient; }

  TControl* ReflCoeffValue = nullptr;
  TControl* RefrIndexDistToLeft = nullptr;
  TControl* RefrIndexDistToRight = nullptr;
  TControl* TraceInfoDateTime = nullptr;
  TControl* TraceInfoSupplier = nullptr;
  TControl* TraceInfoMFID = nullptr;
  TControl* TraceInfoActualWL = nullptr;
  TControl* TraceInfoDistRange = nullptr;
  TControl* TraceInfoResolution = nullptr;
  TPageCallback OnTraceChanged;
  TPageCallback OnOffsetChanged;

private:
  void LoadParameters(bool byRegime);
  void SetEditValue(TRxSpinEdit* edit, double value);
  // Whether the change event of an edit comes from the page's own setting.
  bool TakeProgrammatic(TObject* Sender);
  void ApplyToTrace();
  void ApplyUserOffset();

  TRxSpinEdit* TraceInfoEditBC = nullptr;
  TRxSpinEdit* TraceInfoEditRI = nullptr;
  TRxSpinEdit* TraceInfoEditUO = nullptr;
  TRef* FRef = nullptr;
  TRefBox* FRefBox = nullptr;
  double FReflectionCoefficient = 0;
  double FLeftMarkerTime = 0;
  double FRightMarkerTime = 0;
  // One mark per edit: the change event of a value the page set itself may
  // arrive after the setting has returned.
  bool FProgrammaticBC = false;
  bool FProgrammaticRI = false;
  bool FProgrammaticUO = false;
};
