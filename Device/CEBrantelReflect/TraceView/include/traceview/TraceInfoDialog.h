// Everything a trace file says about one trace, over four tab pages
// (description, device, measurement parameters, analysis parameters). In
// editable mode the user changes the descriptive texts, the four analysis
// thresholds, the backscatter coefficient, the refractive index and the
// event the distance scale starts at; the description may be copied to the
// traces measured together with the first one.
#pragma once

#include <memory>
#include <vector>

#include <afxcmn.h>

#include "appcore/ReflectDialog.h"
#include "appcore/TraceInfoResources.h"
#include "devui/BrantelLayouter.h"

class CCEMorvikReflectDoc;
class CMenuKey;
class TLenUnit;
class TSorData;

// The short date, a blank and the time of an acquisition (seconds since
// 1970, UTC) in local time.
CString FormatTraceDateTime(uint32_t dts);

// One page: a plain child dialog whose commands go on to the dialog that
// holds it.
class CTraceInfoPage : public CDialog {
public:
  explicit CTraceInfoPage(UINT templateId, CWnd* owner) : CDialog(templateId, owner) {}
  // The keys belong to the dialog that holds the page.
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
};

class CTraceInfoDialog : public CReflectDialog {
  DECLARE_DYNAMIC(CTraceInfoDialog)
public:
  enum { IDD = IDD_TRACE_INFO };
  enum Tab { TabDescription = 0, TabDevice = 1, TabMeasurement = 2, TabAnalysis = 3 };

  struct TabEntry {
    std::unique_ptr<CTraceInfoPage> dialog;
    std::unique_ptr<BrantelLayouter> layouter;
    CTraceInfoPage& GetDialog() const;
    BrantelLayouter& GetLayouter() const;
  };

  // The first trace is the one shown; the others were measured with it.
  // Change code 16 goes to the document's observers.
  CTraceInfoDialog(CWnd* parent, CCEMorvikReflectDoc& document, bool readOnly, std::vector<TSorData*> traces);
  ~CTraceInfoDialog() override;

  bool AnalysisParamsChanged() const { return m_AnalysisParamsChanged; }
  bool MeasParamsChanged() const { return m_MeasParamsChanged; }
  bool DescriptionChanged() const { return m_DescriptionChanged; }
  bool IsReadOnly() const { return m_ReadOnly; }
  int GetFocusedFieldId() const { return m_FocusedFieldId; }

  MenuKeys CreateMenuKeys() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEnterKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnStylusUp(const MSG& msg) override;

  // Tabs and fields.
  BOOL SelectPage(int index);
  int GetCurrentTab() const;
  CWnd* GetPageItem(int tab, int id) const;
  CString GetPageText(int tab, int id) const;
  int GetComboSelection(int id) const;
  void FocusNextField();
  void FocusPreviousField();
  void EditFocusedField();
  void ShowTabKeys();
  bool IsTabKeySelected(int tab) const;

  // The edit commands.
  void OnAnalysisParameters();
  void OnChangeBackscatter();
  void OnChangeRefractiveIndex();
  void OnChangeLc();
  void StoreDescription();
  void OnOK() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTabSelChange(NMHDR* header, LRESULT* result);
  void OnSize(UINT type, int cx, int cy);
  void OnAnalysisParametersKey(NMHDR*, LRESULT* result);
  void OnChangeBackscatterKey(NMHDR*, LRESULT* result);
  void OnChangeRefractiveIndexKey(NMHDR*, LRESULT* result);
  void OnChangeLcKey(NMHDR*, LRESULT* result);
  void OnTab0Key(NMHDR*, LRESULT* result);
  void OnTab1Key(NMHDR*, LRESULT* result);
  void OnTab2Key(NMHDR*, LRESULT* result);
  void OnTab3Key(NMHDR*, LRESULT* result);
  void OnCancel() override { OnOK(); }
  DECLARE_MESSAGE_MAP()

private:
  TSorData& Trace() const;
  TLenUnit& Unit() const;
  void AddPage(UINT titleId, UINT templateId);
  void PlacePage(TabEntry& entry);
  void CompactDescriptionPage(CTraceInfoPage& page);
  void ShowCurrentPage();
  void UpdateTabSwitchKeys();
  void LoadControlTexts();
  void FillComboBoxes();
  void FillPages();
  void FillAnalysisThresholds();
  void ActivateFocusedControl();
  void SelectAllOfEdit(CWnd* window);
  bool AskForAllTraces(bool condition);
  std::vector<TSorData*> TargetTraces(bool all) const;

  std::vector<TSorData*> RefList;
  bool m_ReadOnly;
  bool m_AnalysisParamsChanged = false;
  bool m_MeasParamsChanged = false;
  bool m_DescriptionChanged = false;
  int m_FocusedFieldId = 0;
  CTabCtrl m_TabCtrl;
  CFont m_LabelFont;
  CFont m_TabFont;
  std::vector<TabEntry> m_Tabs;
  CMenuKey* m_AnalysisParamsKey = nullptr;
  CMenuKey* m_ChangeBcKey = nullptr;
  CMenuKey* m_ChangeRiKey = nullptr;
  CMenuKey* m_SpareKey = nullptr;
  CMenuKey* m_ChangeLcKey = nullptr;
  CMenuKey* m_TabKeys[4] = {nullptr, nullptr, nullptr, nullptr};
  // What each list showed at the start (fibre type, condition, trace type)
  // and whether that stood for the stored value.
  struct ShownCombo {
    int item = -1;
    bool known = false;
  };
  ShownCombo shownCombos[3];
};
