// Identifiers as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "com_internal.h"
#include "standin/text.h"
#include "win/objbase.h"

namespace {

// 32 hex digits, 4 dashes and 2 braces; the terminating NUL is not counted.
constexpr int kGuidChars = 38;

int HexDigit(char16_t c)
{
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[at]; false when one is no digit.
bool ReadHex(const char16_t* text, int at, int digits, uint64_t& value)
{
  // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 1 << 4 | 15 = 31. At
  // most 8 digits are asked for here, well within 64 bits.
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(text[at + i]);
    if (d < 0)
      return false;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

// The length is checked before the fixed positions are read, so no index runs past the text. The
// fields are written as they are parsed: after a bad digit further on, guid may already hold new
// values, so use it only when this returns true.
bool ParseGuid(const char16_t* text, GUID& guid)
{
  if (!text || win::WideLength(text) != kGuidChars || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
      text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
    return false;
  uint64_t v = 0;
  if (!ReadHex(text, 1, 8, v))
    return false;
  guid.Data1 = static_cast<uint32_t>(v);
  if (!ReadHex(text, 10, 4, v))
    return false;
  guid.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 15, 4, v))
    return false;
  guid.Data3 = static_cast<uint16_t>(v);
  // Data4: two bytes before the last dash, six after it.
  const int at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, at[i], 2, v))
      return false;
    guid.Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

std::u16string GuidText(REFGUID g)
{
  char narrow[kGuidChars + 1];
  // The zero-padded widths make the text exactly kGuidChars long whatever the values, which the
  // fixed-length copy below relies on.
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return std::u16string(narrow, narrow + kGuidChars);
}

// The caller owns the result and frees it with CoTaskMemFree. On a failed allocation *out is null.
HRESULT CopyToTaskMem(const std::u16string& text, LPOLESTR* out)
{
  if (!out)
    return E_INVALIDARG;
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  *out = p;
  if (!p)
    return E_OUTOFMEMORY;
  std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return S_OK;
}

}  // namespace

namespace win::com::detail {
std::u16string GuidString(REFGUID g) { return GuidText(g); }
bool GuidFromString(const char16_t* text, GUID& guid) { return ParseGuid(text, guid); }
HRESULT TaskMemString(const std::u16string& text, LPOLESTR* out) { return CopyToTaskMem(text, out); }
}  // namespace win::com::detail

extern "C" {

// The size needed and the value returned both count the NUL, so 39 on success; a smaller buffer is
// left untouched and gives 0.
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
  if (!lpsz || cchMax < kGuidChars + 1)
    return 0;
  std::u16string text = GuidText(rguid);
  std::memcpy(lpsz, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return kGuidChars + 1;
}

HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return CopyToTaskMem(GuidText(rclsid), lplpsz); }

HRESULT WINAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return CopyToTaskMem(GuidText(rclsid), lplpsz); }

HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid)
{
  if (!lpiid)
    return E_INVALIDARG;
  if (!lpsz) {
    *lpiid = GUID_NULL;
    return S_OK;
  }
  return ParseGuid(lpsz, *lpiid) ? S_OK : E_INVALIDARG;
}

// A null text gives GUID_NULL with S_OK, while an empty one gives GUID_NULL with CO_E_CLASSSTRING.
// A leading brace selects the GUID form; any other text is looked up as a ProgID.
HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid)
{
  if (!pclsid)
    return E_INVALIDARG;
  if (!lpsz || !*lpsz) {
    *pclsid = GUID_NULL;
    return lpsz ? CO_E_CLASSSTRING : S_OK;
  }
  if (lpsz[0] == u'{')
    return ParseGuid(lpsz, *pclsid) ? S_OK : CO_E_CLASSSTRING;
  return CLSIDFromProgID(lpsz, pclsid);
}

HRESULT WINAPI CoCreateGuid(GUID* pguid)
{
  if (!pguid)
    return E_POINTER;
  unsigned char bytes[sizeof(GUID)];
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop goes on until the GUID is full.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0)
      return E_FAIL;
    got += static_cast<size_t>(n);
  }
  // Data3 lies in bytes 6 and 7, low byte first on a little-endian machine, so its high nibble is
  // in byte 7: 0xAB becomes 0x4B.
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);  // version 4 in Data3's high nibble
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  std::memcpy(pguid, bytes, sizeof bytes);
  return S_OK;
}

}  // extern "C"
