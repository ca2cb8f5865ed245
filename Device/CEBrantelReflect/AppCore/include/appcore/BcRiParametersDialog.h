// Page 0 of the other-parameters screen: the backscatter coefficient (BC)
// and the group refractive index (n) the engine uses for one laser unit at
// a time. The values live in the engine; the page moves them at opening,
// at a change of unit and at Apply, each time under the instrument lock.
#pragma once

#include "appcore/OtherParametersDialogTabDialog.h"
#include "devui/NumericalValueEdit.h"

class OtdrDevice;

class CBcRiParametersDialog : public COtherParametersDialogTabDialog {
  DECLARE_DYNAMIC(CBcRiParametersDialog)
public:
  CBcRiParametersDialog(COtherParametersDialog* owner, OtdrDevice& device);

  // Saves the unit selected in the list; nothing without units.
  void Apply() override;
  void SetupTexts() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;

  // Saves the unit shown so far, then shows the chosen one (the list's
  // choice, also by Space).
  void ChooseUnit(int index);

  CComboBox& GetUnitCombo() { return unitCombo; }
  CNumericalValueEdit& GetBackscatterEdit() { return backscatterEdit; }
  CNumericalValueEdit& GetRefractiveIndexEdit() { return refractiveIndexEdit; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

private:
  void ShowUnit(size_t index);
  void SaveUnit(size_t index);
  void ShowSelectedUnitName();

  OtdrDevice& device;
  CComboBox unitCombo;
  CNumericalValueEdit backscatterEdit;
  CNumericalValueEdit refractiveIndexEdit;
  CFont font;
};
