// The drop-down of the parameter dialogs' combo boxes: a small borderless
// list at the combo box's place with its items in a large bold font, run in
// its own loop; a tap on the dialog beneath closes it.
#pragma once

#include <afxwin.h>

#include "devui/KeyboardControlledDialog.h"

class CMeasListDialog : public CKeyboardControlledDialog {
public:
  enum Result { Running = 0, Chosen = 1, Left = 2 };

  CMeasListDialog(CWnd* owner, CComboBox* combo, int x, int y, int initialSelection, bool offerOther = false);
  ~CMeasListDialog() override;

  // Chosen or Left.
  INT_PTR DoModal() override;

  BOOL OnSpaceKey() override;
  BOOL OnEnterKey() override { return OnSpaceKey(); }

  // The item the user took (the combo's item count for "Другое..."), -1
  // when the list had no selection.
  int chosen = 0;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnListDoubleClick();
  DECLARE_MESSAGE_MAP()

private:
  void PlaceWindows(int count);
  void HandleMessage(MSG& msg);
  bool IsOwnerTap(HWND target) const;

  CWnd* owner;
  CComboBox* combo;
  int x;
  int y;
  int initialSelection;
  bool offerOther;
  CListBox list;
  CFont font;
  int result = Running;
};
