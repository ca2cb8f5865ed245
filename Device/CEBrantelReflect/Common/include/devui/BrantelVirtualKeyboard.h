// The application's on-screen keyboard: it remembers the chosen layout
// ("KeybLang"), starts a file name from its template form and previews the
// name with the template's delimiter and the wavelength placeholder.
#pragma once

#include "devui/VirtualKeyboard.h"

class CBrantelVirtualKeyboard : public CVirtualKeyboard {
public:
  using CVirtualKeyboard::CVirtualKeyboard;

  CString BuildFileName(const CString& name, bool autoNumbering) override;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// A name that fits the template keeps only its counter and text part.
CString NormalizeInitialName(const CString& name);

// Text mode; the layout last chosen first. The title is not shown.
OptionalString ShowVirtualKeyboard(const CString& title, const CString& text, CWnd* parent);
// File mode over a copy of the parameters, which must be initialised.
FileNameKeyboardResult ShowFileNameKeyboard(const FileNameParameters& parameters, const CString& title,
                                            const CString& text, CWnd* parent);
