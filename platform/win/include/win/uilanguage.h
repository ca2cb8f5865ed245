// The system's user-interface languages. Until win::SetUiLanguages: the
// environment variable WIN_UI_LANGUAGES ("0409,0419": the preferred list in
// hexadecimal language identifiers, the first one also the default), else
// English (United States) alone.
#pragma once

#include <vector>

#include "win/types.h"

#define MUI_LANGUAGE_ID 0x4
#define MUI_LANGUAGE_NAME 0x8
#define MUI_MACHINE_LANGUAGE_SETTINGS 0x400

extern "C" {
LANGID WINAPI GetSystemDefaultUILanguage();
// MUI_LANGUAGE_ID only: four hexadecimal digits (upper case) per language,
// each followed by a NUL, and a final NUL. Without a buffer (or with
// *pcchLanguagesBuffer 0) the size needed in characters; too small a buffer
// is ERROR_INSUFFICIENT_BUFFER.
BOOL WINAPI GetSystemPreferredUILanguages(DWORD dwFlags, PULONG pulNumLanguages, LPWSTR pwszLanguagesBuffer,
                                          PULONG pcchLanguagesBuffer);
}

namespace win {

void SetUiLanguages(LANGID systemDefault, const std::vector<LANGID>& preferred);
// Back to the environment's languages.
void ClearUiLanguages();

}  // namespace win
