// The pop-up column of soft keys a soft key opens: it stands on its anchor
// and grows upwards, scrolls when the keys do not fit the screen, and runs
// its own modal loop driven by the arrows, Enter, Escape, the anchor's
// hardware key and the stylus (a tap elsewhere closes it).
#pragma once

#include <afxwin.h>

#include <memory>
#include <utility>
#include <vector>

#include "devui/MenuKey.h"

class CSubmenuDialog : public CDialog {
public:
  CSubmenuDialog(CWnd* anchor, UINT ownKey);
  ~CSubmenuDialog() override;

  // Before DoModal; the key last added has the focus at the start.
  void AddMenuKey(std::unique_ptr<CMenuKey> menuKey, bool enabled);
  // Before DoModal, after the keys: the key that has the focus at the start.
  void SetInitialKey(size_t index)
  {
    if (index < keysList.size())
      initialKey = static_cast<int>(index);
  }
  // IDOK when a key was chosen, IDCANCEL when the column was left.
  INT_PTR DoModal() override;
  CMenuKey* GetChosenKey() const;
  UINT GetChosenCommandId() const;
  bool IsAccepted() const { return accepted; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnKeyCommand(UINT ctrlId);
  DECLARE_MESSAGE_MAP()

private:
  void LayOut();
  void FocusCurrentKey();
  // The index of the column's key that has the focus, or -1.
  int FocusedKeyIndex() const;
  void HandleMessage(MSG& msg);

  std::vector<std::pair<CMenuKey*, bool>> keysList;
  CWnd* anchor;
  int chosen = -1;
  int initialKey = 0;
  UINT ownKey;
  bool accepted = false;
  int firstVisible = 0;
  int endVisible = 0;
  int currKey = 0;
  int result = 0;
};
