/*
 * Fills the page's list view from the titles, widths and rows gathered beforehand by the setters,
 * so those must be complete when init runs.
 */
#include "Table.h"

#include "win/commctrl.h"

void Table::init(HWND page)
{
  HWND control = window(page);
  if (!control)
    return;
  for (size_t k = 0; k < m_Columns.size(); ++k) {
    std::u16string title = m_Columns[k];
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    // A column beyond the given widths gets width 0.
    column.cx = k < m_Widths.size() ? m_Widths[k] : 0;
    column.pszText = title.data();
    column.iSubItem = static_cast<int>(k + 1);
    SendMessageW(control, LVM_INSERTCOLUMNW, k + 1, reinterpret_cast<LPARAM>(&column));
  }
  for (size_t r = 0; r < m_Rows.size(); ++r) {
    for (size_t j = 0; j < m_Rows[r].size(); ++j) {
      std::u16string text = m_Rows[r][j];
      LVITEMW item = {};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(j);
      item.pszText = text.data();
      // Cell 0 inserts the row and the later cells fill its subitems, so the row must exist before
      // they are set.
      SendMessageW(control, j == 0 ? LVM_INSERTITEMW : LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  // The template's list is enabled: a list of several files is shown off.
  EnableWindow(control, isEnabled());
}
