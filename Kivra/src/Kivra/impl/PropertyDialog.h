// The controls of a set of property pages, found by id (ids are unique
// over all its pages), bound when a page is first shown and told of their
// notifications.
#pragma once

#include <memory>
#include <vector>

#include "Kivra/impl/Control.h"

class PropertyDialog {
public:
  PropertyDialog() = default;
  PropertyDialog(const PropertyDialog&) = delete;
  PropertyDialog& operator=(const PropertyDialog&) = delete;
  virtual ~PropertyDialog() = default;

  // The dialog owns the control from then on.
  Control* addControl(std::unique_ptr<Control> control);
  Control* findControl(uint32_t id) const;
  void initControls(HWND page);
  // The page's WM_COMMAND: 0 when a control handled it, 1 otherwise.
  int onCommand(HWND page, WPARAM wParam);

private:
  std::vector<std::unique_ptr<Control>> m_Controls;
  // Set once the first page is bound; cleared while a handler runs, so the
  // notifications its own changes cause reach no handler.
  bool m_Ready = false;
};
