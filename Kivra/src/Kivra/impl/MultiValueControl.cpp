/*
 * Supplies the shared placeholder text and reports user changes; PSM_CHANGED makes the property
 * sheet enable Apply.
 */
#include "MultiValueControl.h"

#include "win/commctrl.h"

const std::u16string& MultiValueControl::multipleValuesText()
{
  static const std::u16string text = u"<Multiple values>";
  return text;
}

void MultiValueControl::reportChange(HWND page)
{
  m_Changed = true;
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}
