// The open and save dialogs of the common dialogs (GetOpenFileName,
// GetSaveFileName) as a class: the default extension, the initial file
// name, the flags and the filter written "text|pattern|...||".
#pragma once

#include <string>

#include "mfc/CString.h"
#include "mfc/CWnd.h"
#include "win/commdlg.h"

class CFileDialog {
public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK or IDCANCEL.
  INT_PTR DoModal();
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;

  OPENFILENAMEW m_ofn{};

private:
  BOOL m_bOpen;
  std::u16string m_defExt;
  std::u16string m_filter;
  WCHAR m_file[MAX_PATH] = {};
};
