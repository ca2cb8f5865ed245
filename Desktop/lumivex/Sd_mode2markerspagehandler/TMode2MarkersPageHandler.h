// The "2 Markers" page: the distances of markers 1 and 3 and the loss
// between them by the least-squares and two-point methods.
#pragma once

#include <vcl.h>

#include "Ribbonpagehandler/TRibbonPageHandler.h"

class TRef;
class TRefBox;

class TMode2MarkersPageHandler : public TRibbonPageHandler {
public:
  TMode2MarkersPageHandler() { Regime = 1; }
  ~TMode2MarkersPageHandler() override;

  void Activate() override;
  // Only the flag behind IsShown is cleared; the trace, the box and the actions stay set.
  void Deactivate() override { Active = false; }
  void Refresh() override;
  void Reset() override;
  virtual bool IsShown() { return Active; }

  // The setters for the trace and its box just store a pointer; texts already on the page stay
  // until the values are written again.
  void SetRef(TRef* trace) { FRef = trace; }
  void SetRefBox(TRefBox* box) { FRefBox = box; }
  void SetApproxLineAction(TCustomAction* action);
  void SetLockAction(TCustomAction* action);
  bool IsApproxLineShown() const;
  void ShowValues();

  // The value controls are public and start as null, so the code that builds the page has to
  // assign them.
  TControl* TwoMarkersLengthValue = nullptr;
  TControl* TwoMarkersRValue = nullptr;
  TControl* TwoMarkersRLValue = nullptr;
  TControl* TwoMarkersLSADbValue = nullptr;
  TControl* TwoMarkersLSADbKmValue = nullptr;
  TControl* TwoMarkers2PtDbValue = nullptr;
  TControl* TwoMarkers2PtDbKmValue = nullptr;
  // Both callbacks are empty until assigned, and calling an empty std::function throws, so test
  // them before a call.
  std::function<void(TCustomAction*)> OnApproximation;
  std::function<void()> OnActivate;

private:
  TCustomAction* actTwoMarkersShowApproxLine = nullptr;
  TCustomAction* actEventsMarkersLockMarker = nullptr;
  TRef* FRef = nullptr;
  TRefBox* FRefBox = nullptr;
};
