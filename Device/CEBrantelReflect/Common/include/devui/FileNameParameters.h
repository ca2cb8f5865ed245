// A file name to be typed on the keyboard and the keyboard's answer, apart
// from the keyboard's window so that code asking for a name needs no dialog.
#pragma once

#include <afxwin.h>

#include <vector>

// A file name that is to be typed. The folder and extension (without its
// dot) must not be empty.
struct FileNameParameters {
  FileNameParameters() = default;
  FileNameParameters(const CString& targetDirectory, const CString& extension, const std::vector<CString>& names,
                     bool addWavelengthPlaceholder);

  CString targetDirectory;
  CString extension;
  // The caller's; the keyboard carries them unchanged.
  std::vector<CString> names;
  bool addWavelengthPlaceholder = false;
  bool initialized = false;
  std::vector<CString> presetNames;
};

// The keyboard's answer.
struct FileNameKeyboardResult {
  bool accepted = false;
  CString text;
  bool autoNumbering = false;
};
