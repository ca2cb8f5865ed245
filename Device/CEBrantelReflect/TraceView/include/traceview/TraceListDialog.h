// The full-screen list of the traces open in the document: a tree with a
// check box (shown in the plot) and a colour square per trace, the active
// trace marked, a preview and a summary of the selected trace, and the
// trace operations: analysis again, analysis templates, backscatter and
// refractive index, deletion and the trace information. The trace view
// reads what changed from the results after the modal run.
#pragma once

#include <memory>
#include <vector>

#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/ReflectDialog.h"
#include "appcore/TraceInfoResources.h"
#include "traceview/PrevDialog.h"
#include "traceview/TraceListTreeCtrl.h"

class CMenuKey;
class CRef;
class CRefList;
class TLenUnit;
class TSorData;

// The summary of a trace as the list shows it: mode and wavelength, n, BC,
// Lmax (in rangeUnit), Tp, dL (in the small unit of pointUnit), averaging
// and the acquisition time, one line each.
CString TraceSummaryText(const TSorData& data, TLenUnit& rangeUnit, TLenUnit& pointUnit);
// "SM 1310 nm" and its kin: the mode found before the wavelength's digits
// in the module identifier, or the wavelength alone.
CString TraceModeLine(const TSorData& data);

// It watches the document while it is open: a run may add a trace or
// hide the others under it.
class CTraceListDialog : public CReflectDialog, private CDocumentObserver {
  DECLARE_DYNAMIC(CTraceListDialog)
public:
  enum { IDD = IDD_TRACE_LIST };
  static constexpr UINT kShowSelectedMessage = WM_USER + 18;
  static constexpr int kImageSize = 17;

  // What changed, in the order the trace view reads it.
  struct Results {
    bool activeChanged = false;
    bool tracesModified = false;
    bool reserved = false;
    bool templateApplied = false;
    bool analysisRerun = false;
    bool traceDeleted = false;
  };

  CTraceListDialog(CCEMorvikReflectDoc& document, TLenUnit* lenUnit, CWnd* parent);
  ~CTraceListDialog() override;

  const Results& GetResults() const { return results; }

  MenuKeys CreateMenuKeys() override;
  void UpdateMenuKeys();
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEnterKey() override;
  BOOL OnEscapeKey() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The operations, public for the tests that drive them alone.
  void FillTree();
  void SelectPrevious();
  void SelectNext();
  void MakeSelectedActive();
  void ToggleSelectedVisibility();
  void ShowSelectedTrace();
  void ApplyAnalysis();
  void CreateTemplate();
  void ApplyTemplate();
  void ChangeBC();
  void ChangeRI();
  void DeleteSelectedTrace();
  void ShowTraceInformation();
  // -1 when nothing valid is selected.
  int GetSelectedIndex() const;
  void SelectIndex(int index);

  CTraceListTreeCtrl& Tree() { return m_treeDir; }
  CPrevDialog& Preview() { return *m_PrevDlg; }
  CImageList& Images() { return m_ImageList; }
  // The process-wide trace template; null before one was created.
  static TSorData* GetTraceTemplate();
  static void ResetTraceTemplate();

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  LRESULT OnShowSelected(WPARAM, LPARAM);
  void OnAnalysisKey(NMHDR*, LRESULT* result);
  void OnChangeBcRiKey(NMHDR*, LRESULT* result);
  void OnDeleteKey(NMHDR*, LRESULT* result);
  void OnInformationKey(NMHDR*, LRESULT* result);
  // The measurement worker's running flag; it only gates the operations.
  virtual bool IsMeasurementRunning() const;
  DECLARE_MESSAGE_MAP()

private:
  void OnDocumentChanged(CCEMorvikReflectDoc& changed, int32_t change) override;
  CRefList& List() const;
  void InitControls();
  void PlacePreview();
  void MarkActiveItem();
  void UnmarkActiveItem();
  HTREEITEM ItemOf(int index) const;
  int IndexOf(HTREEITEM item) const;
  TSorData& GetSelectedSorData() const;
  void RunSubmenu(CMenuKey* anchor, UINT virtualKey, const std::vector<UINT>& commands);
  void RunCommand(UINT command);
  void HandleTreeTap(const MSG& msg, bool doubleTap);

  TLenUnit* lenUnit;
  // Released in the reverse order: the image list (with the squares it
  // was made from), then the font, then the tree that used both.
  CTraceListTreeCtrl m_treeDir;
  CFont treeFont;
  CBitmap squares;
  CImageList m_ImageList;
  std::unique_ptr<CPrevDialog> m_PrevDlg;
  CMenuKey* analysisKey = nullptr;
  CMenuKey* changeKey = nullptr;
  CMenuKey* deleteKey = nullptr;
  CMenuKey* informationKey = nullptr;
  int indexToSelect = -1;
  std::vector<HTREEITEM> items;
  Results results;
};
