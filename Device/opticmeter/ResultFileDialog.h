// The stored readings as a list with statistics: edit a description
// (Space), delete a reading (F1), keep the edits with Enter or drop them
// with Escape.
#pragma once

#include <vector>

#include "PMDocument.h"
#include "StaticResultCtrl.h"
#include "devui/BaseDialog.h"

class CResultFileDialog : public CBaseDialog, public CPMDocumentObserver {
public:
  static constexpr UINT kDeleteCommand = 495;

  CResultFileDialog(CPMDocument& document, CWnd* parent);
  ~CResultFileDialog() override;

  void UpdateCaption() override;
  MenuKeys CreateMenuKeys() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEnterKey() override;
  BOOL OnEscapeKey() override;
  void OnDocumentChanged(CPMDocument& document, int code) override;

  void DeleteSelected();
  void EditDescription();
  const std::vector<PMResult>& GetWorkingCopy() const { return workingCopy; }
  CStaticResultCtrl& GetList() { return list; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDeleteKey(NMHDR*, LRESULT* result);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  void OnWindowPosChanged(WINDOWPOS* position);
  DECLARE_MESSAGE_MAP()

private:
  void PlaceScrollBar();

  CMenuKey* deleteKey = nullptr;
  CStaticResultCtrl list;
  CPMDocument& document;
  std::vector<PMResult> workingCopy;
  CScrollBar m_VScrollBar;
};

void RunResultFileDialog(CPMDocument& document, CWnd* parent);
