/*
 * Keeps the items and the selection apart from the window, so both can be set up before the page
 * exists. addItem fills the list, then addValue is called per file, init copies the result into
 * the control and onCommand follows the user's actions.
 */
#include "ComboBox.h"

#include "win/userctl.h"

std::optional<size_t> ComboBox::indexOf(const std::u16string& text) const
{
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i] == text)
      return i;
  return std::nullopt;
}

void ComboBox::addItem(const std::u16string& text)
{
  // Duplicates are dropped, so an index found by text is unambiguous.
  if (!indexOf(text))
    m_Items.push_back(text);
}

void ComboBox::addValue(const std::u16string& text)
{
  const std::optional<size_t> index = indexOf(text);
  // A text that is not an item changes nothing. With items A and B, the values A, A, B select
  // index 0 and then set m_Multiple.
  if (!index || m_Multiple)
    return;
  if (m_NoValueYet) {
    m_Selected = index;
    m_NoValueYet = false;
  } else if (m_Selected != index) {
    m_Multiple = true;
  }
}

std::u16string ComboBox::getText() const
{
  if (m_Multiple)
    return multipleValuesText();
  return m_Selected ? m_Items[*m_Selected] : std::u16string();
}

void ComboBox::init(HWND page)
{
  HWND control = window(page);
  if (!control)
    return;
  for (const std::u16string& item : m_Items)
    SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  // Added after the items, which puts the placeholder at index m_Items.size() in an unsorted list;
  // CBN_SETFOCUS deletes it by that index.
  if (m_Multiple)
    SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(getText().c_str()));
  SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(getText().c_str()));
  EnableWindow(control, isEnabled() && !isReadOnly());
}

void ComboBox::onCommand(HWND page, UINT code)
{
  HWND control = window(page);
  if (!control)
    return;
  switch (code) {
  case CBN_SETFOCUS:
    if (m_Multiple)
      SendMessageW(control, CB_DELETESTRING, m_Items.size(), 0);
    break;
  case CBN_KILLFOCUS:
    if (m_Multiple) {
      const LRESULT index = SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(getText().c_str()));
      SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    break;
  case CBN_SELENDOK: {
    const LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
    // Rules out both CB_ERR, which is negative, and the placeholder behind the items.
    if (index < 0 || static_cast<size_t>(index) >= m_Items.size())
      break;
    if (m_Selected == static_cast<size_t>(index))
      break;
    m_Selected = static_cast<size_t>(index);
    reportChange(page);
    break;
  }
  default:
    break;
  }
}
