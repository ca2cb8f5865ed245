/*
 * Breaks a URL string into parts by working on a copy from left to right: scheme, authority,
 * object. The outputs are reset first and filled in together at the end, so a failure at any step
 * leaves the unknown service, empty strings and port 0.
 */
#include "mfc/AfxParseURL.h"

#include <string>

namespace {

struct Scheme {
  const char16_t* name;
  DWORD service;
  INTERNET_PORT port;
};

const Scheme kSchemes[] = {
    {u"https", AFX_INET_SERVICE_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {u"http", AFX_INET_SERVICE_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {u"ftp", AFX_INET_SERVICE_FTP, 21},
};

// Compares without regard to ASCII case by lowering a alone, so b must already be lower case, as
// the names in kSchemes are.
bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? static_cast<char16_t>(a[i] + 32) : a[i];
    if (x != b[i])
      return false;
  }
  return true;
}

}  // namespace

BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort)
{
  dwServiceType = AFX_INET_SERVICE_UNK;
  strServer = CString();
  strObject = CString();
  nPort = 0;
  if (!pstrURL)
    return FALSE;
  const std::u16string url(pstrURL);
  const size_t colon = url.find(u"://");
  if (colon == std::u16string::npos)
    return FALSE;
  const Scheme* scheme = nullptr;
  for (const Scheme& s : kSchemes)
    if (SameNoCase(std::u16string_view(url).substr(0, colon), s.name))
      scheme = &s;
  if (!scheme)
    return FALSE;
  std::u16string rest = url.substr(colon + 3);
  const size_t slash = rest.find_first_of(u"/?#");
  std::u16string authority = rest.substr(0, slash);
  std::u16string object = slash == std::u16string::npos ? u"/" : rest.substr(slash);
  if (!object.empty() && object[0] != u'/')
    object.insert(object.begin(), u'/');
  // The last @ is the divider, so a password that itself holds an @ is dropped whole.
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string::npos)
    authority.erase(0, at + 1);
  INTERNET_PORT port = scheme->port;
  const size_t portColon = authority.rfind(u':');
  if (portColon != std::u16string::npos && authority.find(u']') == std::u16string::npos) {
    const std::u16string digits = authority.substr(portColon + 1);
    authority.erase(portColon);
    unsigned long value = 0;
    // Five digits are enough for 65535, and the limit keeps the sum below from overflowing.
    if (digits.empty() || digits.size() > 5)
      return FALSE;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9')
        return FALSE;
      value = value * 10 + static_cast<unsigned long>(c - u'0');
    }
    if (value == 0 || value > 65535)
      return FALSE;
    port = static_cast<INTERNET_PORT>(value);
  }
  if (authority.empty())
    return FALSE;
  dwServiceType = scheme->service;
  strServer = CString(authority.c_str());
  strObject = CString(object.c_str());
  nPort = port;
  return TRUE;
}
