// Fonts of the instrument's controls: face, character set and base height
// come from the language library (strings 61336-61338), read once.
#pragma once

#include <afxwin.h>

struct UiFontSettings {
  CString faceName;
  int charset = 0;
  int baseHeight = 0;
};

// Reads the settings on first use; later calls keep them.
void LoadFontSettings();
const UiFontSettings& GetFontSettings();
// Forgets the settings so the next font reads them again (tests switch the
// language library).
void ResetFontSettings();

// The font object must be empty. Height = base height + heightDelta.
bool CreateCommonFont(CFont& font, int heightDelta, int weight);
// As CreateCommonFont, with the face "Tahoma" and character set 0.
bool CreateTahomaFont(CFont& font, int heightDelta, int weight);
