// What the on-screen keyboard keeps in the application's store: the layout
// last chosen ("KeybLang") and the delimiter between the parts of the file
// names it builds ("TemplateDelimeterNum"). The program that shows the
// keyboard sets the settings it reads; a missing one is a fatal error.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/CString.h"

class CAppConfig;

class CKeyboardSettings {
public:
  explicit CKeyboardSettings(CAppConfig& store) : keyboardStore_(store) {}

  uint32_t GetKeybLang() const;
  void SetKeybLang(uint32_t lang);
  uint32_t GetTemplateDelimeterNum() const;
  void SetTemplateDelimeterNum(uint32_t index);
  // "_", "-" or ""; an index outside the table gives "_".
  CString GetTemplateDelimeter() const;
  // The delimiter table, by index.
  static std::vector<CString> GetTemplateDelimiters();

private:
  CAppConfig& keyboardStore_;
};

CKeyboardSettings& GetKeyboardSettings();
// Not owned; null clears.
void SetKeyboardSettings(CKeyboardSettings* settings);
