/*
 * Holds the two sets of property indices and rebuilds both list boxes from them after a move. The
 * sets are the dialog's own copies, so a caller sees the outcome only by reading Shown() and
 * Hidden() after DoModal.
 */
#include "CColumnsDlg.h"

#include <vector>

#include "common/sor/sorproperties.h"
#include "mfc/MessageMap.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CColumnsDlg, CDialog)
ON_BN_CLICKED(IDC_TO_SHOWN, &CColumnsDlg::OnToShown)
ON_BN_CLICKED(IDC_TO_HIDDEN, &CColumnsDlg::OnToHidden)
END_MESSAGE_MAP()

CColumnsDlg::CColumnsDlg(const std::set<int32_t>& shown, const std::set<int32_t>& hidden, bool properties,
                         CWnd* pParent)
    : CDialog(IDD_COLUMNS, pParent), m_Shown(shown), m_Hidden(hidden), m_Properties(properties)
{}

BOOL CColumnsDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_HiddenList.SubclassDlgItem(IDC_LIST_HIDDEN, this);
  m_ShownList.SubclassDlgItem(IDC_LIST_SHOWN, this);
  SetWindowText(m_Properties ? u"Select properties" : u"Select columns");
  SetDlgItemText(IDC_LABEL_HIDDEN, m_Properties ? u"Hidden properties:" : u"Hidden columns:");
  SetDlgItemText(IDC_LABEL_SHOWN, m_Properties ? u"Shown properties:" : u"Shown columns:");
  Fill();
  return TRUE;
}

void CColumnsDlg::Fill()
{
  m_HiddenList.ResetContent();
  m_ShownList.ResetContent();
  auto add = [](CListBox& list, const std::set<int32_t>& indices) {
    for (int32_t index : indices) {
      // The index is attached to the line AddString returns, since a sorted box may insert
      // anywhere; Move reads it back from there.
      const int line = list.AddString(Quendor::Sor::getPropertyNameW(index).c_str());
      list.SetItemData(line, static_cast<DWORD_PTR>(index));
    }
  };
  add(m_HiddenList, m_Hidden);
  add(m_ShownList, m_Shown);
}

void CColumnsDlg::Move(CListBox& from, std::set<int32_t>& source, std::set<int32_t>& target)
{
  const int count = from.GetSelCount();
  // A negative count is the list box's error answer and is treated like an empty selection.
  if (count <= 0)
    return;
  std::vector<int> lines(static_cast<size_t>(count));
  from.GetSelItems(count, lines.data());
  // The selected line numbers hold only until Fill empties the boxes, so every index is moved
  // first and the boxes are refilled once.
  for (int line : lines) {
    const auto index = static_cast<int32_t>(from.GetItemData(line));
    source.erase(index);
    target.insert(index);
  }
  Fill();
}

void CColumnsDlg::OnToShown() { Move(m_HiddenList, m_Hidden, m_Shown); }

void CColumnsDlg::OnToHidden() { Move(m_ShownList, m_Shown, m_Hidden); }
