// One HTTP request: sent once, then its status, headers and body.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "win/wininet.h"

class CHttpFile : public CObject {
  DECLARE_DYNAMIC(CHttpFile)

public:
  CHttpFile(HINTERNET hRequest, DWORD_PTR dwContext);
  ~CHttpFile() override;
  CHttpFile(const CHttpFile&) = delete;
  CHttpFile& operator=(const CHttpFile&) = delete;

  // Throws CInternetException* when the request cannot be sent.
  BOOL SendRequest(LPCTSTR pstrHeaders = nullptr, DWORD dwHeadersLen = 0, LPVOID lpOptional = nullptr,
                   DWORD dwOptionalLen = 0);
  BOOL AddRequestHeaders(LPCTSTR pstrHeaders, DWORD dwFlags = HTTP_ADDREQ_FLAG_ADD_IF_NEW, int dwHeadersLen = -1);
  BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
  BOOL QueryInfo(DWORD dwInfoLevel, CString& str) const;
  // Up to nCount bytes of the body; 0 at its end. Throws CInternetException*.
  UINT Read(void* lpBuf, UINT nCount);
  void Close();

  operator HINTERNET() const { return m_hFile; }

private:
  HINTERNET m_hFile;
  DWORD_PTR m_dwContext;
};
