// Moves properties between a hidden and a shown list: the columns on the
// Windows XP family, the properties on Windows Vista and later.
#pragma once

#include <set>

#include "mfc/CDialog.h"
#include "mfc/CListBox.h"

class CColumnsDlg : public CDialog {
public:
  CColumnsDlg(const std::set<int32_t>& shown, const std::set<int32_t>& hidden, bool properties,
              CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  const std::set<int32_t>& Shown() const { return m_Shown; }
  const std::set<int32_t>& Hidden() const { return m_Hidden; }

protected:
  void OnToShown();
  void OnToHidden();
  DECLARE_MESSAGE_MAP()

private:
  void Fill();
  void Move(CListBox& from, std::set<int32_t>& source, std::set<int32_t>& target);

  std::set<int32_t> m_Shown;
  std::set<int32_t> m_Hidden;
  bool m_Properties;
  CListBox m_HiddenList;
  CListBox m_ShownList;
};
