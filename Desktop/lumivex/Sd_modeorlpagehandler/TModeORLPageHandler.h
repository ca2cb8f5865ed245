// The "ORL" page: the distances of markers 1 and 3, the level difference,
// the optical return loss and the peak reflectance between them.
#pragma once

#include <vcl.h>

#include "Ribbonpagehandler/TRibbonPageHandler.h"

class TRef;
class TRefBox;

class TModeORLPageHandler : public TRibbonPageHandler {
public:
  TModeORLPageHandler() { Regime = 6; }

  void Activate() override;
  void Deactivate() override { Active = false; }
  void Refresh() override;
  void Reset() override;
  virtual bool IsShown() { return Active; }

  void SetRef(TRef* trace) { FRef = trace; }
  void SetRefBox(TRefBox* box) { FRefBox = box; }
  void ShowValues();

  TControl* OrlLengthLValue = nullptr;
  TControl* OrlLengthRValue = nullptr;
  TControl* OrlLengthRLValue = nullptr;
  TControl* ORLdBValue = nullptr;
  TControl* ORLdBkmValue = nullptr;
  TControl* ORLReflectanceValue = nullptr;
  std::function<void()> OnActivate;

private:
  TRef* FRef = nullptr;
  TRefBox* FRefBox = nullptr;
};
