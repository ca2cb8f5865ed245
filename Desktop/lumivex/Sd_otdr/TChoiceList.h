// A list the measurement parameter rules fill: a ribbon combo box on the
// parameters page or an emulated list when the parameters are set up
// without a window.
#pragma once

#include <string>

class TChoiceList {
public:
  virtual ~TChoiceList() = default;

  virtual void ClearItems() = 0;
  virtual void AddItem(const std::string& text) = 0;
  virtual int ItemCount() const = 0;
  virtual std::string ItemText(int i) const = 0;
  virtual void ReplaceItem(int i, const std::string& text) = 0;
  virtual int SelectedIndex() const = 0;
  virtual void SelectIndex(int i) = 0;
  // What the list shows, whether or not an item holds it.
  virtual std::string ShownText() const = 0;
  virtual void ShowText(const std::string& text) = 0;
  virtual void EnableList(bool enabled) = 0;
};
