/*
 * Offers a trace's properties to the Windows property system and refuses writes. The constructor
 * enters an empty value for each key, and the first GetValue has fillValues() compute those the
 * trace has; later calls copy from the map. Enumeration goes by the fixed key table, so a key can
 * be listed although its value is empty. The map's values own their strings, which the destructor
 * frees by clearing them.
 */
#include "PropStoreImpl.h"

#include <algorithm>
#include <ctime>

#include "Kivra/KivraShellExt.h"
#include "common/sor/propschema.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "common/util/KivraAssert.h"
#include "common/util/StringConversion.h"
#include "standin/filetime.h"
#include "win/shlwapi.h"
#include "win/timeapi.h"

using namespace Quendor::Sor;

// GetAt's index is a position here, so the order is what callers enumerate; the length must match
// kPropertyStoreKeyCount.
const DWORD s_PropertyStoreKeys[kPropertyStoreKeyCount] = {
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,  // general
    200, 201, 202, 203, 204, 205, 206,                      // supplier
    300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310,  // measurement
    400, 401, 402, 403,                                     // analysis
    500, 501, 502, 503, 504, 505, 506, 507,                 // calculated
};

namespace {

PROPVARIANT textValue(const std::u16string& text)
{
  PROPVARIANT v;
  PropVariantInit(&v);
  // SHStrDupW allocates with CoTaskMemAlloc, as PropVariantClear expects. If it fails the type
  // stays VT_EMPTY.
  if (SUCCEEDED(SHStrDupW(text.c_str(), &v.pwszVal)))
    v.vt = VT_LPWSTR;
  return v;
}

// Local broken-down time to UTC; seconds above 59 (a leap second) read as 59.
// The offset is the one in force at that date: the present one (what
// LocalFileTimeToFileTime applies) would put a summer trace an hour off in
// winter and back.
PROPVARIANT dateValue(const std::tm& t)
{
  SYSTEMTIME st = {};
  // tm counts years from 1900 and months from 0, so a tm_mon of 6 becomes 7 for July.
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(std::min(t.tm_sec, 59));
  FILETIME local = {0, 0};
  SystemTimeToFileTime(&st, &local);
  FILETIME utc = {0, 0};
  std::tm atDate = t;
  atDate.tm_sec = std::min(t.tm_sec, 59);
  // -1 has mktime work out whether daylight saving time applied at that moment.
  atDate.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&atDate);
  // A date SystemTimeToFileTime rejects leaves local at 0; that, or a failed mktime, takes the
  // branch with the present offset.
  if ((local.dwLowDateTime != 0 || local.dwHighDateTime != 0) && seconds != static_cast<std::time_t>(-1)) {
    const uint64_t ticks = win::UnixSecondsToFileTime(static_cast<uint64_t>(seconds));
    utc.dwLowDateTime = win::FileTimeLow(ticks);
    utc.dwHighDateTime = win::FileTimeHigh(ticks);
  } else {
    LocalFileTimeToFileTime(&local, &utc);
  }
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_FILETIME;
  v.filetime = utc;
  return v;
}

}  // namespace

// The kind looked up from the pid decides both the variant type and the accessor. The caller owns
// the result and must clear it.
PROPVARIANT PropStoreImpl::propertyToPropVariant(const SorData& trace, DWORD pid)
{
  const int32_t prop = getPropertyByPid(pid);
  PROPVARIANT v;
  PropVariantInit(&v);
  switch (getPropertyKind(pid)) {
  case Number:
    v.vt = VT_R8;
    v.dblVal = getPropertyNumber(prop, trace);
    return v;
  case Text:
    return textValue(getPropertyTextW(prop, trace));
  case DateTime:
    return dateValue(getPropertyDate(prop, trace));
  case FiberType:
    return textValue(Quendor::ansiToWide(getFiberTypeItuName(getPropertyFiberTypeCode(prop, trace))));
  case Code:
    return textValue(getPropertyCodeW(prop, trace));
  default:
    KIVRA_ASSERT(false, "PropStoreImpl:67");
    return v;
  }
}

PropStoreImpl::PropStoreImpl()
{
  addFeature(FeaturePropertyStore);
  initKeys();
}

PropStoreImpl::~PropStoreImpl()
{
  m_PropSys.unload();
  for (auto& [key, value] : m_Values)
    PropVariantClear(&value);
}

void PropStoreImpl::initKeys()
{
  for (DWORD pid : s_PropertyStoreKeys) {
    PROPVARIANT empty;
    PropVariantInit(&empty);
    m_Values[PROPERTYKEY{SorPropertyFormatGuid, pid}] = empty;
  }
}

void PropStoreImpl::fillValues()
{
  if (m_Filled)
    return;
  CKivraShellExt* object = kivraShellExt(this);
  if (object->hasValidData()) {
    const ZrvSorData& trace = object->getData();
    for (DWORD pid : s_PropertyStoreKeys) {
      // What the trace lacks keeps its empty value from initKeys().
      if (!hasPropertyValue(getPropertyByPid(pid), trace))
        continue;
      PROPVARIANT& stored = m_Values[PROPERTYKEY{SorPropertyFormatGuid, pid}];
      PropVariantClear(&stored);
      stored = propertyToPropVariant(trace, pid);
    }
  }
  // Set even without valid data, so the trace is looked at once and the values stay as they are.
  m_Filled = true;
}

STDMETHODIMP PropStoreImpl::GetCount(DWORD* cProps)
{
  if (cProps)
    *cProps = kPropertyStoreKeyCount;
  return S_OK;
}

STDMETHODIMP PropStoreImpl::GetAt(DWORD iProp, PROPERTYKEY* pkey)
{
  if (iProp < kPropertyStoreKeyCount) {
    if (pkey)
      *pkey = PROPERTYKEY{SorPropertyFormatGuid, s_PropertyStoreKeys[iProp]};
    return S_OK;
  }
  if (pkey)
    *pkey = PKEY_Null;
  return E_INVALIDARG;
}

STDMETHODIMP PropStoreImpl::GetValue(REFPROPERTYKEY key, PROPVARIANT* pv)
{
  if (!pv)
    return S_OK;
  fillValues();
  PROPVARIANT value;
  PropVariantInit(&value);
  auto found = m_Values.find(key);
  // The caller gets its own copy to clear. An unknown key or a failed copy yields an empty value,
  // still with S_OK.
  if (found != m_Values.end() && FAILED(PropVariantCopy(&value, &found->second)))
    PropVariantInit(&value);
  *pv = value;
  // Where the property system knows the key it brings the value to its
  // canonical type; without it the value goes out as computed.
  m_PropSys.coerceToCanonicalValue(key, pv);
  return S_OK;
}

STDMETHODIMP PropStoreImpl::SetValue(REFPROPERTYKEY, REFPROPVARIANT) { return STG_E_ACCESSDENIED; }
STDMETHODIMP PropStoreImpl::Commit() { return STG_E_ACCESSDENIED; }
