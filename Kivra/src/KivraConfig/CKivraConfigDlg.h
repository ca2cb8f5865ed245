// The configurator's main window: a three-state check box per feature of
// the shell extension, the new-version check setting, the choice of shown
// columns or properties, the reset of the user's own default program and
// the bug-report page. Changes are applied on Apply or OK.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "NewVersionCheck.h"
#include "mfc/CDialog.h"
#include "mfc/CMFCLinkCtrl.h"

class CKivraConfigApp;

class CKivraConfigDlg : public CDialog {
public:
  explicit CKivraConfigDlg(CKivraConfigApp& app, CWnd* pParent = nullptr);
  ~CKivraConfigDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

protected:
  void OnFeatureClicked();
  void OnColumnsClicked();
  void OnPropertiesClicked();
  void OnSelectShown();
  void OnApply();
  void OnReportBug();
  void OnResetDefault();
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  struct Feature {
    int control;
    uint32_t bit;
  };
  bool vista() const;
  void SetVisibility();
  void Layout();
  void LoadShownSets();
  void ReadStates();
  bool HasChanges();
  void UpdateButtons();
  void Apply();
  void SaveShownSet();
  bool Indeterminate(int control) const;
  bool Checked(int control) const;
  bool Supported(uint32_t bit) const;
  // Runs the block; the three error boxes for what it throws.
  template <class F>
  void Guarded(F&& body, HWND owner = nullptr);

  CKivraConfigApp& m_App;
  std::vector<int> m_TopControls;
  std::vector<int> m_BottomControls;
  std::set<int32_t> m_SavedShown;
  std::set<int32_t> m_CurrentShown;
  std::set<int32_t> m_CurrentHidden;
  bool m_ShownUnavailable = true;
  HICON m_Icon = nullptr;
  CMFCLinkCtrl m_Link;
  std::shared_ptr<KivraConfig::VersionCheckOwner> m_CheckOwner;
};
