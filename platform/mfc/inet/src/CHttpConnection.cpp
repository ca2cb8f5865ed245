/*
 * Turns the UTF-16 arguments of a request into the UTF-8 strings that WinInet's narrow functions
 * take, and wraps the resulting handle in a CHttpFile. The connection owns its own handle and
 * closes it once, through Close or the destructor. A request that cannot be opened ends in a
 * thrown CInternetException.
 */
#include "mfc/CHttpConnection.h"

#include <string>
#include <vector>

#include "mfc/CHttpFile.h"
#include "mfc/CInternetException.h"
#include "standin/text.h"

IMPLEMENT_DYNAMIC(CHttpConnection, CObject)

namespace {

// A null text becomes an empty string, so callers that must tell null from empty test the original
// pointer again.
std::string Narrow(LPCTSTR text) { return text ? win::Utf16ToUtf8(text) : std::string(); }

}  // namespace

CHttpConnection::CHttpConnection(CInternetSession* pSession, HINTERNET hConnected, DWORD dwFlags, DWORD_PTR dwContext)
    : m_pSession(pSession), m_hConnection(hConnected), m_dwFlags(dwFlags), m_dwContext(dwContext)
{}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close()
{
  if (m_hConnection) {
    InternetCloseHandle(m_hConnection);
    m_hConnection = nullptr;
  }
}

CHttpFile* CHttpConnection::OpenRequest(LPCTSTR pstrVerb, LPCTSTR pstrObjectName, LPCTSTR pstrReferer,
                                        DWORD_PTR dwContext, LPCTSTR* ppstrAcceptTypes, LPCTSTR pstrVersion,
                                        DWORD dwFlags)
{
  const std::string verb = pstrVerb ? Narrow(pstrVerb) : std::string("GET");
  const std::string object = Narrow(pstrObjectName);
  const std::string referer = Narrow(pstrReferer);
  const std::string version = Narrow(pstrVersion);
  std::vector<std::string> accept;
  std::vector<LPCSTR> acceptPointers;
  if (ppstrAcceptTypes) {
    for (LPCTSTR* p = ppstrAcceptTypes; *p; ++p)
      accept.push_back(Narrow(*p));
    // The pointers are taken in a second pass, once accept has its final size. Growing the vector
    // moves its strings, which could leave earlier pointers dangling.
    for (const std::string& a : accept)
      acceptPointers.push_back(a.c_str());
    // WinInet finds the end of the list by this null pointer.
    acceptPointers.push_back(nullptr);
  }
  // The connection's security goes with each of its requests.
  const DWORD flags = dwFlags | (m_dwFlags & INTERNET_FLAG_SECURE);
  // Optional arguments left null are passed on as null, so that WinInet applies its own defaults
  // instead of reading an empty string.
  HINTERNET request = HttpOpenRequestA(m_hConnection, verb.c_str(), object.c_str(),
                                       pstrVersion ? version.c_str() : nullptr, pstrReferer ? referer.c_str() : nullptr,
                                       ppstrAcceptTypes ? acceptPointers.data() : nullptr, flags, dwContext);
  if (!request)
    AfxThrowInternetException(dwContext);
  return new CHttpFile(request, dwContext);
}

CHttpFile* CHttpConnection::OpenRequest(int nVerb, LPCTSTR pstrObjectName, LPCTSTR pstrReferer, DWORD_PTR dwContext,
                                        LPCTSTR* ppstrAcceptTypes, LPCTSTR pstrVersion, DWORD dwFlags)
{
  // Any number other than HTTP_VERB_POST gives a GET.
  return OpenRequest(nVerb == HTTP_VERB_POST ? u"POST" : u"GET", pstrObjectName, pstrReferer, dwContext,
                     ppstrAcceptTypes, pstrVersion, dwFlags);
}
