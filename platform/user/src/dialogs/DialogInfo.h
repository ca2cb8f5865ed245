// What the dialog manager keeps for each dialog beyond its window bytes,
// and the focus moves it shares between its parts.
#pragma once

#include "win/user.h"

namespace win::user::dialogs {

struct DialogTemplateData;

// State of a running modal loop, which outlives the dialog's window.
struct ModalState {
  bool ended = false;
  INT_PTR result = -1;
  HWND owner = nullptr;
  bool reenableOwner = false;
};

struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  int baseX = 8;  // dialog base units in pixels
  int baseY = 16;
  UINT defId = 0;
  HWND savedFocus = nullptr;
  ModalState* modal = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

// The info of a dialog, or null for windows that are not dialogs.
DialogInfo* InfoOf(HWND hwnd);
DialogInfo* AttachInfo(HWND hwnd);
void ReleaseInfo(HWND hwnd);

// Base units of a font: average width of the alphabet and line height.
SIZE BaseUnitsOf(HFONT font);

// Moves the focus to a control as the dialog manager does: selects all
// text of an edit and moves the default-button look.
void SetDialogFocus(HWND dialog, HWND control);

// A template of the module's resources; false (with the last error) when
// there is none or it cannot be read.
bool LoadTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplateData& t);
// Makes the dialog of a parsed template, sending WM_INITDIALOG with param.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplateData& t, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal);

}  // namespace win::user::dialogs
