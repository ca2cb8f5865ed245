// A report list view of a page, filled once from rows of cell texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kivra/impl/Control.h"

class Table : public Control {
public:
  using Control::Control;

  void setColumns(std::vector<std::u16string> titles) { m_Columns = std::move(titles); }
  void setColumnWidths(const int32_t* widths, size_t count) { m_Widths.assign(widths, widths + count); }
  void addRow(std::vector<std::u16string> cells) { m_Rows.push_back(std::move(cells)); }

  const std::vector<std::vector<std::u16string>>& getRows() const { return m_Rows; }

  void init(HWND page) override;

private:
  std::vector<std::u16string> m_Columns;
  std::vector<int32_t> m_Widths;
  std::vector<std::vector<std::u16string>> m_Rows;
};
