// An edit field of a page: one file's text, or "<Multiple values>" when the
// files differ (emptied while the user has the focus in it).
#pragma once

#include <string>

#include "Kivra/impl/MultiValueControl.h"

class EditBox : public MultiValueControl {
public:
  using MultiValueControl::MultiValueControl;

  void addValue(const std::u16string& text);
  std::u16string getText() const;

  void init(HWND page) override;
  void onCommand(HWND page, UINT code) override;

private:
  std::u16string m_Value;
};
