// The choice of the UI language library for the next start: the libraries
// beside the program in a sorted list, each by the name of its language,
// Space or OK confirms, Escape cancels.
// An empty list cannot be confirmed (the next start needs a library name).
#pragma once

#include <string>
#include <vector>

#include "appcore/AppResources.h"
#include "devui/KeyboardControlledDialog.h"

class CLanguageSelect : public CKeyboardControlledDialog {
  DECLARE_DYNAMIC(CLanguageSelect)
public:
  enum { IDD = IDD_LANGUAGE_SELECT };

  explicit CLanguageSelect(CWnd* parent);
  ~CLanguageSelect() override;

  // The chosen library's file name after IDOK.
  CString GetLibrary() const { return library; }
  // The libraries to list; GetLanguageLibraries by default.
  std::vector<std::string> libraries;
  bool librariesGiven = false;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnEscapeKey() override { return TRUE; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

private:
  CString library;
  // The listed libraries' file names, by the item data of their entries.
  std::vector<CString> listed;
  bool keysActive = false;
  CListBox list;
  CFont font;
};

// The name a UI library gives its language (in that language), read from
// the library in folder; the file name when it gives none.
CString LanguageNameOfLibrary(const CString& folder, const CString& file);

// The report language of a library file name: the text between its first
// '_' and the following '.'.
CString ReportLanguageOfLibrary(const CString& library);
