// A control of a property page, found on its page window by id whenever it
// is used (the object keeps no window handle). Controls are made before the
// page windows exist and bound at each page's WM_INITDIALOG.
#pragma once

#include <cstdint>

#include "win/user.h"

class Control {
public:
  Control(uint32_t page, uint32_t id, bool readOnly) : m_Id(id), m_Page(page), m_ReadOnly(readOnly) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  // Shows the object's state in the page's control of this id, if any.
  virtual void init(HWND) {}
  // A notification of the control.
  virtual void onCommand(HWND, UINT) {}

  uint32_t getId() const { return m_Id; }
  uint32_t getPage() const { return m_Page; }
  bool isReadOnly() const { return m_ReadOnly; }
  bool isEnabled() const { return m_Enabled; }
  void setEnabled(bool enabled) { m_Enabled = enabled; }

protected:
  // The control of this id on the page, or null.
  HWND window(HWND page) const { return GetDlgItem(page, static_cast<int>(m_Id)); }

private:
  uint32_t m_Id;
  uint32_t m_Page;
  bool m_ReadOnly;
  bool m_Enabled = true;
};
