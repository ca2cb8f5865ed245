// One internet session (InternetOpen): the agent, access type and flags; the
// HTTP connections made from it. Closed by Close or the destructor.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "win/wininet.h"

class CHttpConnection;

class CInternetSession : public CObject {
  DECLARE_DYNAMIC(CInternetSession)

public:
  // Throws CInternetException* when the session cannot be opened.
  explicit CInternetSession(LPCTSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                            DWORD dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCTSTR pstrProxyName = nullptr,
                            LPCTSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
  ~CInternetSession() override;
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // A connection to the server (deleted by the caller); dwFlags
  // INTERNET_FLAG_SECURE makes every request of it HTTPS. Throws
  // CInternetException*.
  CHttpConnection* GetHttpConnection(LPCTSTR pstrServer, DWORD dwFlags, INTERNET_PORT nPort = 0,
                                     LPCTSTR pstrUserName = nullptr, LPCTSTR pstrPassword = nullptr);
  CHttpConnection* GetHttpConnection(LPCTSTR pstrServer, INTERNET_PORT nPort = 0, LPCTSTR pstrUserName = nullptr,
                                     LPCTSTR pstrPassword = nullptr);

  BOOL SetOption(DWORD dwOption, DWORD dwValue);
  void Close();

  DWORD_PTR GetContext() const { return m_dwContext; }
  operator HINTERNET() const { return m_hSession; }

private:
  HINTERNET m_hSession = nullptr;
  DWORD_PTR m_dwContext;
};
