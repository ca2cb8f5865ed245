// The application object: one per program, made as a global before the
// program runs. Its constructor makes it the main thread's CWinThread;
// AfxWinMain runs InitInstance and then the message loop (Run) or, when
// InitInstance answers FALSE, ExitInstance at once.
//
// Profile values live in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>
// once SetRegistryKey has named the key; before that there is no profile
// store (reads give the defaults, writes fail).
#pragma once

#include <vector>

#include "mfc/CString.h"
#include "mfc/CWinThread.h"

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

public:
  // A null name takes the program file's base name.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnIdle(LONG lCount) override;
  // AfxMessageBox comes here: a box owned by the main window (or the active
  // one), titled with the application's name.
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  // The key of the application (or of a section of it), created when
  // missing; null without a registry key. The caller closes it.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCTSTR lpszSection);

  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  // A null entry removes the section, a null value the entry.
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  // The bytes of a binary value; FALSE (and nothing) when absent or not binary.
  BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, std::vector<BYTE>& data);
  BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE* pData, UINT nBytes);

  // Icons and cursors of the resource module (AfxGetResourceHandle).
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

private:
  CString m_appName;
  CString m_exeName;
  CString m_registryKey;
};

// The application object, or nullptr before it is made.
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
// The program's start: sets up the application object and runs it.
// Returns the exit code (ExitInstance's answer).
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
