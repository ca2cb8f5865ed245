// The toolkit's demonstration dialog: battery bar, four soft keys (F1-F4 or
// taps), an indirect-input edit and two auto-repeat buttons.
#pragma once

#include "devui/AutoButton.h"
#include "devui/BaseDialog.h"
#include "devui/IndirectInputEdit.h"
#include "devui/ProcessingDialog.h"

class CCEMorvikReflectDoc;

// Opens the value dialog on Space or a tap.
class CDemoValueEdit : public CIndirectInputEdit {
public:
  void RequestInput() override;
};

class CDemoDialog : public CBaseDialog {
public:
  // The document is the program start's; the template editor reads it.
  explicit CDemoDialog(CCEMorvikReflectDoc& document);

  MenuKeys CreateMenuKeys() override;
  void UpdateCaption() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnEscapeKey() override;
  BOOL OnEnterKey() override { return TRUE; }
  // Tab opens the column of boxes above the fourth soft key.
  BOOL OnTabKey() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnMinus();
  void OnPlus();
  void OnKeyMinus(NMHDR*, LRESULT* result);
  void OnKeyPlus(NMHDR*, LRESULT* result);
  void OnKeyLock(NMHDR*, LRESULT* result);
  void OnKeyExit(NMHDR*, LRESULT* result);
  void OnTimer(UINT_PTR timerId);
  DECLARE_MESSAGE_MAP()

private:
  void ChangeCount(int delta);
  void SetLocked(bool locked);
  void OpenBox(UINT commandId);
  void ShowResult(const CString& text);

  CCEMorvikReflectDoc& document_;
  ProcessingDialogHolder waiting_;

  CDemoValueEdit valueEdit_;
  CAutoButton minus_;
  CAutoButton plus_;
  int count_ = 0;
  bool locked_ = false;
  CMenuKey* minusKey_ = nullptr;
  CMenuKey* plusKey_ = nullptr;
  CMenuKey* lockKey_ = nullptr;
  CMenuKey* unlockKey_ = nullptr;
  CMenuKey* exitKey_ = nullptr;
};
