/*
 * Merges the files' texts through addValue, shows the result in init and takes over the user's
 * typing in onCommand. m_Value keeps the first file's text even when others differ; getText then
 * gives the placeholder instead.
 */
#include "EditBox.h"

#include "win/userctl.h"

void EditBox::addValue(const std::u16string& text)
{
  if (m_NoValueYet) {
    m_Value = text;
    m_NoValueYet = false;
  } else if (!m_Multiple && text != m_Value) {
    m_Multiple = true;
  }
}

std::u16string EditBox::getText() const { return m_Multiple ? multipleValuesText() : m_Value; }

void EditBox::init(HWND page)
{
  HWND control = window(page);
  if (!control)
    return;
  SetWindowTextW(control, getText().c_str());
  SendMessageW(control, EM_SETREADONLY, isReadOnly(), 0);
  // Only enables: otherwise the control keeps the state it already has.
  if (isEnabled())
    EnableWindow(control, TRUE);
}

void EditBox::onCommand(HWND page, UINT code)
{
  HWND control = window(page);
  if (isReadOnly() || !control)
    return;
  switch (code) {
  case EN_SETFOCUS:
    if (m_Multiple)
      SetWindowTextW(control, u"");
    break;
  case EN_KILLFOCUS:
    if (m_Multiple)
      SetWindowTextW(control, getText().c_str());
    break;
  case EN_CHANGE: {
    // The whole text, however long: a cut text would be written back cut.
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, u'\0');
    // The buffer has one place extra for the null, and the returned count leaves it out: five
    // characters need a buffer of six and are cut back to five.
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    // Notifications that leave the text equal to m_Value do not mark the page as changed.
    if (text != m_Value) {
      m_Value = text;
      reportChange(page);
    }
    break;
  }
  default:
    break;
  }
}
