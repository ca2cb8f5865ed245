// The choice of the user interface's distance units: metres and
// kilometres, or feet and kilofeet. Leaving the dialog, also by Escape,
// confirms the choice; the caller stores it for the next start.
#pragma once

#include "appcore/OptionsResources.h"
#include "devui/KeyboardControlledDialog.h"

class CUnitsOfMeasurementConfigDialog : public CKeyboardControlledDialog {
  DECLARE_DYNAMIC(CUnitsOfMeasurementConfigDialog)
public:
  enum { IDD = IDD_UNITS_OF_MEASUREMENT };
  // The values of "UIDistanceUnit" the two entries stand for.
  static constexpr int kMetresCode = 0;
  static constexpr int kFeetCode = 3;

  CUnitsOfMeasurementConfigDialog(int unitCode, CWnd* parent);
  ~CUnitsOfMeasurementConfigDialog() override;

  BOOL OnEscapeKey() override;
  int GetUnitCode() const { return unitCode; }
  CListBox& GetList() { return list; }

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

private:
  CFont font;
  CListBox list;
  int unitCode;
};
