// A connection to one HTTP server of a session; its requests.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "win/wininet.h"

class CHttpFile;
class CInternetSession;

#define HTTP_VERB_POST 0
#define HTTP_VERB_GET 1

class CHttpConnection : public CObject {
  DECLARE_DYNAMIC(CHttpConnection)

public:
  CHttpConnection(CInternetSession* pSession, HINTERNET hConnected, DWORD dwFlags, DWORD_PTR dwContext);
  ~CHttpConnection() override;
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  // A request (deleted by the caller), HTTPS when the connection was made
  // secure. Throws CInternetException*.
  CHttpFile* OpenRequest(LPCTSTR pstrVerb, LPCTSTR pstrObjectName, LPCTSTR pstrReferer = nullptr,
                         DWORD_PTR dwContext = 1, LPCTSTR* ppstrAcceptTypes = nullptr, LPCTSTR pstrVersion = nullptr,
                         DWORD dwFlags = 0);
  CHttpFile* OpenRequest(int nVerb, LPCTSTR pstrObjectName, LPCTSTR pstrReferer = nullptr, DWORD_PTR dwContext = 1,
                         LPCTSTR* ppstrAcceptTypes = nullptr, LPCTSTR pstrVersion = nullptr, DWORD dwFlags = 0);
  void Close();

  operator HINTERNET() const { return m_hConnection; }

private:
  CInternetSession* m_pSession;
  HINTERNET m_hConnection;
  DWORD m_dwFlags;
  DWORD_PTR m_dwContext;
};
