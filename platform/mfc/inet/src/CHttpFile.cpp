/*
 * Carries one request handle through its life: headers are added, the request is sent, then
 * status, headers and body are read from the same handle. Sending and reading report failure by
 * throwing with the request's context, while the header and status calls return FALSE.
 */
#include "mfc/CHttpFile.h"

#include <string>

#include "mfc/CInternetException.h"
#include "standin/text.h"

IMPLEMENT_DYNAMIC(CHttpFile, CObject)

CHttpFile::CHttpFile(HINTERNET hRequest, DWORD_PTR dwContext) : m_hFile(hRequest), m_dwContext(dwContext) {}

CHttpFile::~CHttpFile() { Close(); }

void CHttpFile::Close()
{
  if (m_hFile) {
    InternetCloseHandle(m_hFile);
    m_hFile = nullptr;
  }
}

BOOL CHttpFile::AddRequestHeaders(LPCTSTR pstrHeaders, DWORD dwFlags, int dwHeadersLen)
{
  // A negative length means the text runs to its terminating null.
  const std::u16string text =
      dwHeadersLen < 0 ? std::u16string(pstrHeaders) : std::u16string(pstrHeaders, static_cast<size_t>(dwHeadersLen));
  const std::string headers = win::Utf16ToUtf8(text);
  // The length is that of the UTF-8 bytes, which can exceed the number of UTF-16 characters given.
  return HttpAddRequestHeadersA(m_hFile, headers.c_str(), static_cast<DWORD>(headers.size()), dwFlags);
}

BOOL CHttpFile::SendRequest(LPCTSTR pstrHeaders, DWORD dwHeadersLen, LPVOID lpOptional, DWORD dwOptionalLen)
{
  std::string headers;
  // Here a length of 0 means null-terminated text.
  if (pstrHeaders)
    headers = win::Utf16ToUtf8(dwHeadersLen ? std::u16string(pstrHeaders, dwHeadersLen) : std::u16string(pstrHeaders));
  if (!HttpSendRequestA(m_hFile, pstrHeaders ? headers.c_str() : nullptr, static_cast<DWORD>(headers.size()),
                        lpOptional, dwOptionalLen))
    AfxThrowInternetException(m_dwContext);
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
  DWORD size = sizeof dwStatusCode;
  return HttpQueryInfoA(m_hFile, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatusCode, &size, nullptr);
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str) const
{
  DWORD size = 0;
  // The first call has no buffer and serves to learn the size needed. If the header is absent, the
  // second call fails too and str stays unchanged.
  HttpQueryInfoA(m_hFile, dwInfoLevel, nullptr, &size, nullptr);
  std::string buffer(size + 1, '\0');
  if (!HttpQueryInfoA(m_hFile, dwInfoLevel, buffer.data(), &size, nullptr))
    return FALSE;
  // After success size no longer counts the terminating null, so this cuts the buffer to the text
  // itself.
  buffer.resize(size);
  str = CString(win::Utf8ToUtf16(buffer).c_str());
  return TRUE;
}

UINT CHttpFile::Read(void* lpBuf, UINT nCount)
{
  DWORD read = 0;
  if (!InternetReadFile(m_hFile, lpBuf, nCount, &read))
    AfxThrowInternetException(m_dwContext);
  return read;
}
