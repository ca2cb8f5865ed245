// The editor of the file-name template and the builders that turn the
// stored template into folder and file names. Eight parts (job, cable,
// fibre, description, start and end place, pulse width, device number)
// each sit in one row, the row being its place in the names, and are not
// used, file-name parts or folder parts; the wavelength always ends the
// file name.
#pragma once

#include <afxwin.h>

#include <array>

#include "appcore/ReflectDialog.h"
#include "devui/FocusFrameCheckbox.h"
#include "devui/FocusFrameSpinBtn.h"
#include "devui/NumericalValueEdit.h"
#include "devui/VirtualKeyboard.h"

class CCEMorvikReflectConfig;

class CFileFolderNameDialog : public CReflectDialog {
public:
  static constexpr int kPartRows = 8;
  static constexpr int kRows = 9;
  static constexpr int kRoleNotUsed = 0;
  static constexpr int kRoleFile = 1;
  static constexpr int kRoleFolder = 2;

  // settingsMode: Reset and three presets; otherwise the save flow's keys.
  // The document gives the sample pulse width of the save flow.
  CFileFolderNameDialog(CWnd* parent, CCEMorvikReflectDoc& document, CCEMorvikReflectConfig* config, bool settingsMode);

  bool EnterNameChosen() const { return enterName; }
  int GetPartRow(int part) const { return partRow[part]; }
  int GetRowRole(int row) const;
  CFocusFrameCheckbox& FileBox(int row) { return fileBoxes[row]; }
  CFocusFrameCheckbox& FolderBox(int row) { return folderBoxes[row]; }
  CWnd& PartEdit(int part);
  CFocusFrameSpinBtn& RowSpin() { return rowSpin; }

  virtual void SaveTemplate();
  void ApplyPreset(int preset);
  void ResetTemplate();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnEscapeKey() override;
  MenuKeys CreateMenuKeys() override;
  void SetupControls() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSaveKey(NMHDR*, LRESULT* result);
  void OnCancelKey(NMHDR*, LRESULT* result);
  void OnEnterNameKey(NMHDR*, LRESULT* result);
  void OnResetKey(NMHDR*, LRESULT* result);
  void OnTemplate1Key(NMHDR*, LRESULT* result);
  void OnTemplate2Key(NMHDR*, LRESULT* result);
  void OnTemplate3Key(NMHDR*, LRESULT* result);
  void OnRowSpin(NMHDR* header, LRESULT* result);
  void OnRoleBoxClicked();
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

private:
  void CreateRowControls();
  void LoadParts();
  void LoadPart(int part, const CString& defaultText);
  void FillSampleValues();
  void SetRowRole(int row, int role);
  void ApplyRoleRules();
  void SwapRows(int row1, int row2);
  void ReloadLabels();
  void MoveEditsToRows();
  void MoveEditToRow(int part);
  void MoveSpinBesideFocus();
  void SetSpinRow(int row);
  int SpinRow() const;
  int PartInRow(int row) const;
  int RowTop(int row) const;
  // Row of the focused box or edit; -1 elsewhere.
  int FocusedEditRow() const;
  int FocusedBoxRow(bool folder) const;
  void FocusEditOfRow(int row);

  CCEMorvikReflectConfig* config;
  CVirtualKeyboardEdit descriptionEdit;
  CVirtualKeyboardEdit startPlaceEdit;
  CVirtualKeyboardEdit endPlaceEdit;
  CVirtualKeyboardEdit jobEdit;
  CVirtualKeyboardEdit cableEdit;
  CNumericalValueEdit fibreEdit;
  CVirtualKeyboardEdit pulseWidthEdit;
  CVirtualKeyboardEdit deviceNumberEdit;
  CFocusFrameSpinBtn rowSpin;
  std::array<CFocusFrameCheckbox, kRows> folderBoxes;
  std::array<CFocusFrameCheckbox, kRows> fileBoxes;
  std::array<CStatic, kRows> labels;
  std::array<int, kPartRows> partRow{};
  bool settingsMode;
  bool enterName = false;
  CMenuKey* saveKey = nullptr;
  CMenuKey* resetKey = nullptr;
  CMenuKey* enterNameKey = nullptr;
  CMenuKey* cancelKey = nullptr;
  CMenuKey* template1Key = nullptr;
  CMenuKey* template2Key = nullptr;
  CMenuKey* template3Key = nullptr;
  CFont rowFont;
  int rowsTop = 0;
  int rowHeight = 0;
};

// Runs the editor from the settings over the application's configuration.
void RunTemplateSettings(CWnd* parent, CCEMorvikReflectDoc& document);
