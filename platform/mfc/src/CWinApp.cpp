/*
 * Holds the program's application object and takes it from start to exit, along with its registry
 * settings, icons, cursors and message boxes. The first CWinApp built registers itself in g_app,
 * so it must exist before AfxWinMain runs, which stores the start arguments in it and calls
 * InitApplication, InitInstance and Run in turn. Profile calls go through GetSectionKey and
 * GetAppRegistryKey and work only after SetRegistryKey has been given a non-empty name; until then
 * reads give their defaults or fail, and writes fail.
 */
#include "mfc/CWinApp.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "AfxThreadState.h"
#include "mfc/AfxResource.h"
#include "mfc/AfxTempMaps.h"
#include "mfc/CWnd.h"
#include "win/module.h"
#include "win/registry.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

std::atomic<CWinApp*> g_app{nullptr};

CString ProgramBaseName()
{
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  CString name(path, static_cast<int>(n));
  // Either kind of slash may end the directory part. ReverseFind gives -1 when there is none, so
  // Mid(0) keeps the whole name.
  int slash = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
  name = name.Mid(slash + 1);
  int dot = name.ReverseFind(u'.');
  // Only the last extension goes: "Edit.v2.exe" becomes "Edit.v2". A dot in first place is kept,
  // as cutting there would leave nothing.
  if (dot > 0)
    name = name.Left(dot);
  return name;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
  m_exeName = ProgramBaseName();
  // This points into m_exeName's buffer, as m_pszAppName does into m_appName, so changing either
  // string later would leave its pointer stale.
  m_pszExeName = m_exeName;
  m_appName = lpszAppName != nullptr ? CString(lpszAppName) : m_exeName;
  m_pszAppName = m_appName;
  // The first application object is the program's; its thread is the
  // thread that made it.
  CWinApp* none = nullptr;
  // The exchange succeeds only while g_app is null, so a second application object does not
  // displace the first.
  if (g_app.compare_exchange_strong(none, this)) {
    AfxThreadState& st = AfxGetThreadState();
    if (st.currentThread == nullptr)
      st.currentThread = this;
    m_nThreadID = GetCurrentThreadId();
  }
  // Keeps CWinThread::Delete from calling delete on the application object when the thread ends.
  m_bAutoDelete = FALSE;
}

CWinApp::~CWinApp()
{
  CWinApp* self = this;
  // Clears g_app only if it still names this object; destroying a second application object leaves
  // the first registered.
  g_app.compare_exchange_strong(self, nullptr);
  AfxThreadState& st = AfxGetThreadState();
  if (st.currentThread == this)
    st.currentThread = nullptr;
  // The main thread's handle is not the application's to close.
  m_hThread = nullptr;
}

CWinApp* AfxGetApp() { return g_app.load(); }

LPCTSTR AfxGetAppName()
{
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pszAppName : u"";
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

// When Run ends, the current message is WM_QUIT, and its wParam is the code given to
// PostQuitMessage.
int CWinApp::ExitInstance() { return static_cast<int>(AfxGetCurrentMessage()->wParam); }

int CWinApp::Run() { return CWinThread::Run(); }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return CWinThread::PreTranslateMessage(pMsg); }

BOOL CWinApp::OnIdle(LONG lCount)
{
  if (lCount <= 0) {
    CWinThread::OnIdle(lCount);
  } else if (lCount == 1) {
    CWinThread::OnIdle(lCount);
    AfxDeleteTempGdiMaps();
  }
  // The base class result is ignored. Count 0 returns TRUE so that Run calls again; count 1 frees
  // the GDI maps and returns FALSE, which ends the idle round.
  return lCount < 1;  // one more call to free the temporary objects
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT /*nIDPrompt*/)
{
  HWND owner = nullptr;
  // The last active popup is used so that the box opens above a dialog that is already showing,
  // not behind it.
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != nullptr && ::IsWindow(main->m_hWnd))
    owner = ::GetLastActivePopup(main->m_hWnd);
  if (owner == nullptr)
    owner = ::GetActiveWindow();
  if (owner != nullptr && !::IsWindowEnabled(owner))
    owner = nullptr;
  return ::MessageBoxW(owner, lpszPrompt, m_pszAppName, nType);
}

// ------------------------------------------------------------- profile
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
  m_registryKey = lpszRegistryKey != nullptr ? CString(lpszRegistryKey) : CString();
  // A null pointer here is the mark for "no registry"; GetAppRegistryKey tests it. Otherwise it
  // points into m_registryKey, which must then stay unchanged.
  m_pszRegistryKey = m_registryKey.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_registryKey);
  // The profile name is reset to the application name, so a different one has to be set after this
  // call.
  m_pszProfileName = m_pszAppName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
  CString key;
  key.LoadString(nIDRegistryKey);
  SetRegistryKey(key);
}

HKEY CWinApp::GetAppRegistryKey()
{
  if (m_pszRegistryKey == nullptr)
    return nullptr;
  // With registry key "Vendor" and profile name "Edit" the path is Software\Vendor\Edit under the
  // current user. The key is created if missing, and the caller must close it.
  CString path = CString(u"Software\\") + m_pszRegistryKey + u"\\" + m_pszProfileName;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection)
{
  if (lpszSection == nullptr)
    return nullptr;
  HKEY app = GetAppRegistryKey();
  if (app == nullptr)
    return nullptr;
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Opening also creates the section, so even reading a setting can leave an empty key behind. The
  // caller closes the returned key.
  LSTATUS status = RegCreateKeyExW(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                                   &key, &disposition);
  // The section handle stays valid on its own, so the parent can be closed whether or not the call
  // succeeded.
  RegCloseKey(app);
  return status == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr)
    return static_cast<UINT>(nDefault);
  DWORD type = 0, value = 0, size = sizeof value;
  LSTATUS status = RegQueryValueExW(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type or size counts as absent and gives the default.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
    return static_cast<UINT>(nDefault);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr)
    return FALSE;
  auto value = static_cast<DWORD>(nValue);
  LSTATUS status = RegSetValueExW(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
  CString fallback = lpszDefault != nullptr ? CString(lpszDefault) : CString();
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr)
    return fallback;
  DWORD type = 0, size = 0;
  // With no buffer, this call reports only type and byte count, which size the buffer for the
  // second call.
  LSTATUS status = RegQueryValueExW(key, lpszEntry, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    RegCloseKey(key);
    return fallback;
  }
  std::vector<BYTE> bytes(size + sizeof(WCHAR));
  status = RegQueryValueExW(key, lpszEntry, nullptr, &type, bytes.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS)
    return fallback;
  // The stored text may or may not end with its NUL.
  int length = static_cast<int>(size / sizeof(WCHAR));
  CString text;
  // For "abc" stored with its NUL, size is 8 and length 4, and ReleaseBuffer cuts at the first NUL
  // to give 3. Stored without it, size is 6 and length 3, and the NUL written at buffer[3] ends
  // the text.
  LPTSTR buffer = text.GetBuffer(length);
  memcpy(buffer, bytes.data(), static_cast<size_t>(length) * sizeof(WCHAR));
  buffer[length] = 0;
  text.ReleaseBuffer();
  return text;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
  if (lpszSection == nullptr)
    return FALSE;
  // A null entry name means the whole section, with its subkeys, is deleted; one that does not
  // exist counts as success.
  if (lpszEntry == nullptr) {
    HKEY app = GetAppRegistryKey();
    if (app == nullptr)
      return FALSE;
    LSTATUS status = RegDeleteTreeW(app, lpszSection);
    RegCloseKey(app);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr)
    return FALSE;
  LSTATUS status;
  // A null value deletes the entry, and an entry already gone is also a success.
  if (lpszValue == nullptr) {
    status = RegDeleteValueW(key, lpszEntry);
    if (status == ERROR_FILE_NOT_FOUND)
      status = ERROR_SUCCESS;
  } else {
    // The registry wants the byte count of a REG_SZ to include the NUL: "abc" is 4 characters, 8
    // bytes.
    size_t chars = std::char_traits<char16_t>::length(lpszValue) + 1;
    status = RegSetValueExW(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                            static_cast<DWORD>(chars * sizeof(WCHAR)));
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, std::vector<BYTE>& data)
{
  // Cleared first, so a failed read leaves the vector empty and not with old data.
  data.clear();
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr)
    return FALSE;
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key, lpszEntry, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && type == REG_BINARY) {
    data.resize(size);
    status = RegQueryValueExW(key, lpszEntry, nullptr, &type, data.data(), &size);
    // Shrinks to the size the second call reported, or to nothing if that call failed.
    data.resize(status == ERROR_SUCCESS ? size : 0);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_BINARY;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE* pData, UINT nBytes)
{
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr)
    return FALSE;
  LSTATUS status = RegSetValueExW(key, lpszEntry, 0, REG_BINARY, pData, nBytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// ------------------------------------------------------------ resources
HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
  return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
  return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

// A null instance selects the system's own icons, so the name must be one of the IDI_ constants.
HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconW(nullptr, lpszIconName); }

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const
{
  return ::LoadCursorW(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
  return ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorW(nullptr, lpszCursorName); }

// ---------------------------------------------------------------- start
int AfxWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPTSTR lpCmdLine, int nCmdShow)
{
  CWinApp* app = AfxGetApp();
  if (app == nullptr)
    return -1;
  AfxSetInstanceHandle(hInstance);
  app->m_hInstance = hInstance;
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  AfxThreadState& st = AfxGetThreadState();
  // Set again because the constructor leaves an existing currentThread alone and may have run on
  // another thread. This and the fields above must be in place before InitInstance, which may use
  // them.
  st.currentThread = app;
  app->m_nThreadID = GetCurrentThreadId();
  if (!app->InitApplication())
    return app->ExitInstance();
  if (!app->InitInstance()) {
    // The program is done (a modal dialog as main window, a failure).
    return app->ExitInstance();
  }
  return app->Run();
}
