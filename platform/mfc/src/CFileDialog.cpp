/*
 * Prepares the structure for the Windows open and save dialogs and reads the chosen path back. The
 * constructor points m_ofn at buffers held in this object, DoModal lets the system write into
 * m_file, and the getters cut that path up.
 */
#include "mfc/CFileDialog.h"

#include <algorithm>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog)
{
  if (lpszDefExt)
    m_defExt = lpszDefExt;
  if (lpszFilter) {
    // "|" separates the parts as the class library writes them.
    m_filter = lpszFilter;
    std::replace(m_filter.begin(), m_filter.end(), u'|', u'\0');
    // The list needs two closing nulls: with this one and the terminator from c_str, Text|*.txt
    // ends correctly even without trailing bars.
    m_filter.push_back(u'\0');
  }
  if (lpszFileName) {
    std::u16string name(lpszFileName);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), MAX_PATH - 1), m_file);
  }
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_file;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal()
{
  const BOOL ok = m_bOpen ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_file); }

CString CFileDialog::GetFileName() const
{
  std::u16string path(m_file);
  const size_t slash = path.find_last_of(u"\\/");
  return CString((slash == std::u16string::npos ? path : path.substr(slash + 1)).c_str());
}

CString CFileDialog::GetFileExt() const
{
  // Starts from the file name, so a dot in a folder does not count: C:\a.b\readme has no
  // extension, and x.tar.gz gives gz.
  std::u16string name(static_cast<LPCTSTR>(GetFileName()));
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}
