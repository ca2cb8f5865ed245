// A drop-down list of a page with a fixed list of items; files whose value
// is none of them give no selection. With differing files a placeholder
// entry "<Multiple values>" is shown, and taken away while the user has the
// focus in the list so that it cannot be picked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Kivra/impl/MultiValueControl.h"

class ComboBox : public MultiValueControl {
public:
  using MultiValueControl::MultiValueControl;

  void addItem(const std::u16string& text);
  void addValue(const std::u16string& text);
  std::u16string getText() const;

  void init(HWND page) override;
  void onCommand(HWND page, UINT code) override;

  const std::vector<std::u16string>& getItems() const { return m_Items; }

private:
  std::optional<size_t> indexOf(const std::u16string& text) const;

  std::vector<std::u16string> m_Items;
  std::optional<size_t> m_Selected;
};
