// The common font of the control-panel dialogs.
#pragma once

#include <afxwin.h>

#include "devui/MfcUtils.h"

// Tahoma of the height and weight into an empty font object.
void CreatePanelFont(CFont& font, int height, int weight);

// Every descendant of the window gets the font, redrawn; the window keeps
// its own.
inline void SetFontForChildren(CWnd* window, CFont* font) { ApplyFontToChildren(window, font); }

// The common font (height 14, weight 400) created and given to the dialog's
// controls.
void ApplyPanelFont(CWnd& dialog, CFont& font);
