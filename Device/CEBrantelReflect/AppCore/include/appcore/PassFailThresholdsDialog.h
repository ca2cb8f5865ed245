// Page 2 of the other-parameters screen: the active pass/fail set, its
// splice-loss, reflectance and per-wavelength attenuation limits (shown in
// the display length unit), and the number of launch-fibre events at the
// start of a trace. Opening re-reads the thresholds file; Apply stores the
// shown set, makes it the active one and writes the file back.
#pragma once

#include <array>
#include <vector>

#include "appcore/OtherParametersDialogTabDialog.h"
#include "devui/NumericalValueEdit.h"

class CCEMorvikReflectConfig;
class OtdrDevice;
class PassFailThresholdsContainer;
class TLenUnit;

class CPassFailThresholdsDialog : public COtherParametersDialogTabDialog {
  DECLARE_DYNAMIC(CPassFailThresholdsDialog)
public:
  static constexpr size_t kAttenuationEdits = 4;
  // The largest attenuation limit, dB/km.
  static constexpr double kMaxAttenuation = 9.0;

  CPassFailThresholdsDialog(COtherParametersDialog* owner, PassFailThresholdsContainer& container, OtdrDevice& device,
                            TLenUnit& lengthUnit, CCEMorvikReflectConfig& config);

  void Apply() override;
  void SetupTexts() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;

  // Keeps the edits of the set shown so far, then shows the chosen one
  // (the list's choice, also by Space).
  void ChooseSet(int index);

  // The thresholds file under the program folder.
  CString GetPassFailThresholdsFilePath() const;
  // The program folder the file lies in; the running program's when empty.
  static void SetProgramFolder(const CString& folder);

  CComboBox& GetSetCombo() { return setCombo; }
  CComboBox& GetSpanCombo() { return spanCombo; }
  CNumericalValueEdit& GetLossEdit() { return lossEdit; }
  CNumericalValueEdit& GetReflectanceEdit() { return reflectanceEdit; }
  CNumericalValueEdit& GetAttenuationEdit(size_t unit) { return attenuationEdits.at(unit); }
  bool WasFileRead() const { return fileRead; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

private:
  void ReadUnitWavelengths();
  void ShowSet(size_t index);
  void SaveSet(size_t index);
  void OpenList(CComboBox& combo, int x, int y, bool isSetList);

  PassFailThresholdsContainer& container;
  OtdrDevice& device;
  TLenUnit& lengthUnit;
  CCEMorvikReflectConfig& config;
  CComboBox setCombo;
  CComboBox spanCombo;
  CNumericalValueEdit lossEdit;
  CNumericalValueEdit reflectanceEdit;
  std::array<CNumericalValueEdit, kAttenuationEdits> attenuationEdits;
  // The wavelengths of the device's first units, read once at opening.
  std::vector<int32_t> unitWavelengths;
  bool fileRead = false;
  CFont font;
};
