// A static text of a page, always read-only.
#pragma once

#include <string>

#include "Kivra/impl/Control.h"

class Label : public Control {
public:
  Label(uint32_t page, uint32_t id, std::u16string text) : Control(page, id, true), m_Text(std::move(text)) {}

  void init(HWND page) override;
  const std::u16string& getText() const { return m_Text; }

private:
  std::u16string m_Text;
};
