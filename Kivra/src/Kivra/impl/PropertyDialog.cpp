/*
 * Owns the controls of the property pages, sets them up for a page window and routes commands to
 * the control with the matching id.
 */
#include "PropertyDialog.h"

Control* PropertyDialog::addControl(std::unique_ptr<Control> control)
{
  m_Controls.push_back(std::move(control));
  // The control itself stays put when the vector grows, so this pointer remains usable.
  return m_Controls.back().get();
}

Control* PropertyDialog::findControl(uint32_t id) const
{
  for (const auto& control : m_Controls)
    if (control->getId() == id)
      return control.get();
  return nullptr;
}

void PropertyDialog::initControls(HWND page)
{
  for (const auto& control : m_Controls)
    control->init(page);
  m_Ready = true;
}

int PropertyDialog::onCommand(HWND page, WPARAM wParam)
{
  const UINT code = HIWORD(wParam);
  if (!m_Ready || code == 0 || code == 1)
    return 1;
  Control* control = findControl(LOWORD(wParam));
  if (!control)
    return 1;
  m_Ready = false;
  control->onCommand(page, code);
  m_Ready = true;
  return 0;
}
