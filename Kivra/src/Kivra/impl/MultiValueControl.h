// A value control fed with one value per selected file: it keeps whether
// the files agree and whether the user changed the value.
#pragma once

#include <string>

#include "Kivra/impl/Control.h"

class MultiValueControl : public Control {
public:
  using Control::Control;

  static const std::u16string& multipleValuesText();

  bool isMultiple() const { return m_Multiple; }
  bool isChanged() const { return m_Changed; }
  bool hasNoValueYet() const { return m_NoValueYet; }

protected:
  // Tells the property sheet that the page has a change to apply.
  void reportChange(HWND page);

  bool m_Multiple = false;
  bool m_NoValueYet = true;
  bool m_Changed = false;
};
