// BSTR: the byte length in the 4 bytes before the text, a NUL after it.
#include <cstdlib>
#include <cstring>

#include "win/oleauto.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

// A BSTR of `bytes` bytes, copied from `data` when given; its last two bytes
// and the one after an odd length are zero.
BSTR Allocate(const void* data, size_t bytes)
{
  if (bytes > 0xFFFFFFF0u)
    return nullptr;
  auto* raw = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR) + 1));
  if (!raw)
    return nullptr;
  auto length = static_cast<uint32_t>(bytes);
  std::memcpy(raw, &length, kPrefix);
  if (data)
    std::memcpy(raw + kPrefix, data, bytes);
  else
    std::memset(raw + kPrefix, 0, bytes);
  std::memset(raw + kPrefix + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(raw + kPrefix);
}

}  // namespace

extern "C" {

BSTR WINAPI SysAllocString(const OLECHAR* psz)
{
  if (!psz)
    return nullptr;
  size_t n = 0;
  while (psz[n])
    ++n;
  return Allocate(psz, n * sizeof(OLECHAR));
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) { return Allocate(strIn, size_t{ui} * sizeof(OLECHAR)); }

BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len) { return Allocate(psz, len); }

INT WINAPI SysReAllocString(BSTR* pbstr, const OLECHAR* psz)
{
  if (!pbstr)
    return FALSE;
  BSTR fresh = SysAllocString(psz);
  if (psz && !fresh)
    return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

INT WINAPI SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len)
{
  if (!pbstr)
    return FALSE;
  BSTR fresh = SysAllocStringLen(psz, len);
  if (!fresh)
    return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void WINAPI SysFreeString(BSTR bstrString)
{
  if (bstrString)
    std::free(reinterpret_cast<char*>(bstrString) - kPrefix);
}

UINT WINAPI SysStringByteLen(BSTR bstr)
{
  if (!bstr)
    return 0;
  uint32_t length = 0;
  std::memcpy(&length, reinterpret_cast<char*>(bstr) - kPrefix, kPrefix);
  return length;
}

UINT WINAPI SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

}  // extern "C"
