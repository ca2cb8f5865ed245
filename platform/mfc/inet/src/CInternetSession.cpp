/*
 * Opens the WinInet session and makes connections from its handle, and also holds the exception
 * code that the connection and request classes share. Failures go through
 * AfxThrowInternetException, which picks up the thread's last error and attaches the caller's
 * context. The context given to the constructor is handed on to each connection the session makes.
 */
#include "mfc/CInternetSession.h"

#include <algorithm>
#include <string>

#include "mfc/CHttpConnection.h"
#include "mfc/CInternetException.h"
#include "standin/text.h"
#include "win/error.h"

IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CInternetException, CException)

namespace {

std::string Narrow(LPCTSTR text) { return text ? win::Utf16ToUtf8(text) : std::string(); }

}  // namespace

// Writes at most maxLength characters, counting the terminating null, and cuts longer text. With
// error 12007 and a maxLength of 10, the first nine characters, "Internet ", are copied and the
// null goes to index 9.
BOOL CInternetException::GetErrorMessage(LPTSTR error, UINT maxLength, PUINT) const
{
  if (!error || maxLength == 0)
    return FALSE;
  const std::u16string text = win::Utf8ToUtf16("Internet error " + std::to_string(m_dwError));
  const size_t n = std::min<size_t>(text.size(), maxLength - 1);
  std::copy_n(text.begin(), n, error);
  error[n] = u'\0';
  return TRUE;
}

void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError)
{
  // With dwError 0 the last error is read here, so a caller must not make another call that could
  // change it between the failure and this function.
  auto* e = new CInternetException(dwError ? dwError : GetLastError());
  e->m_dwContext = dwContext;
  throw e;
}

CInternetSession::CInternetSession(LPCTSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCTSTR pstrProxyName,
                                   LPCTSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext)
{
  const std::string agent = pstrAgent ? Narrow(pstrAgent) : std::string("MFC");
  const std::string proxy = Narrow(pstrProxyName);
  const std::string bypass = Narrow(pstrProxyBypass);
  m_hSession = InternetOpenA(agent.c_str(), dwAccessType, pstrProxyName ? proxy.c_str() : nullptr,
                             pstrProxyBypass ? bypass.c_str() : nullptr, dwFlags);
  // A throw from the constructor means the destructor does not run, which is fine here because
  // there is no handle to close.
  if (!m_hSession)
    AfxThrowInternetException(dwContext);
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close()
{
  if (m_hSession) {
    InternetCloseHandle(m_hSession);
    m_hSession = nullptr;
  }
}

BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue)
{
  // The value is passed as a DWORD with its size, so this suits options that take a DWORD, such as
  // timeouts.
  return InternetSetOptionA(m_hSession, dwOption, &dwValue, sizeof dwValue);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCTSTR pstrServer, DWORD dwFlags, INTERNET_PORT nPort,
                                                     LPCTSTR pstrUserName, LPCTSTR pstrPassword)
{
  // Port 0 asks for the default, which follows the secure flag: 443 with INTERNET_FLAG_SECURE,
  // otherwise 80.
  if (nPort == 0)
    nPort = (dwFlags & INTERNET_FLAG_SECURE) ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  const std::string server = Narrow(pstrServer);
  const std::string user = Narrow(pstrUserName);
  const std::string password = Narrow(pstrPassword);
  HINTERNET connection =
      InternetConnectA(m_hSession, server.c_str(), nPort, pstrUserName ? user.c_str() : nullptr,
                       pstrPassword ? password.c_str() : nullptr, INTERNET_SERVICE_HTTP, dwFlags, m_dwContext);
  if (!connection)
    AfxThrowInternetException(m_dwContext);
  // The flags go into the connection as well, because OpenRequest takes the secure flag from
  // there. The caller owns the returned object.
  return new CHttpConnection(this, connection, dwFlags, m_dwContext);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCTSTR pstrServer, INTERNET_PORT nPort, LPCTSTR pstrUserName,
                                                     LPCTSTR pstrPassword)
{
  // Without flags the connection is plain HTTP, so port 0 becomes 80.
  return GetHttpConnection(pstrServer, 0, nPort, pstrUserName, pstrPassword);
}
