// PROPVARIANT: clearing and deep copies.
#include <cstring>

#include "win/propidl.h"

namespace {

// Types whose value lies wholly inside the PROPVARIANT: clearing has nothing to free and a plain
// struct copy is already a full copy. A type that owns memory or a reference must not be added
// here.
bool IsSimple(VARTYPE vt)
{
  switch (vt) {
  case VT_EMPTY:
  case VT_NULL:
  case VT_I1:
  case VT_UI1:
  case VT_I2:
  case VT_UI2:
  case VT_I4:
  case VT_UI4:
  case VT_INT:
  case VT_UINT:
  case VT_I8:
  case VT_UI8:
  case VT_R4:
  case VT_R8:
  case VT_BOOL:
  case VT_ERROR:
  case VT_CY:
  case VT_DATE:
  case VT_FILETIME:
    return true;
  default:
    return false;
  }
}

// Copies the elements bit by bit, so pointers in them still point at the source's data. An empty
// array gives null and S_OK without allocating.
template <class T>
HRESULT CopyArray(ULONG count, const T* from, T*& to)
{
  to = nullptr;
  if (count == 0)
    return S_OK;
  to = static_cast<T*>(CoTaskMemAlloc(sizeof(T) * count));
  if (!to)
    return E_OUTOFMEMORY;
  std::memcpy(to, from, sizeof(T) * count);
  return S_OK;
}

template <class Char>
Char* CopyText(const Char* text)
{
  if (!text)
    return nullptr;
  size_t n = 0;
  while (text[n])
    ++n;
  auto* copy = static_cast<Char*>(CoTaskMemAlloc((n + 1) * sizeof(Char)));
  if (copy)
    std::memcpy(copy, text, (n + 1) * sizeof(Char));
  return copy;
}

// Accepts a null array whatever the count, as the loop stops on it.
template <class Char>
void FreeTexts(ULONG count, Char** texts)
{
  for (ULONG i = 0; i < count && texts; ++i)
    CoTaskMemFree(texts[i]);
  CoTaskMemFree(texts);
}

// CopyArray first fills the new array with the source's own pointers, then each is replaced by a
// copy. If copy i fails, only the i entries before it are freed, since the later ones still belong
// to the source.
template <class Char>
HRESULT CopyTexts(ULONG count, Char* const* from, Char**& to)
{
  if (HRESULT hr = CopyArray(count, from, to); FAILED(hr))
    return hr;
  for (ULONG i = 0; i < count; ++i) {
    to[i] = CopyText(from[i]);
    if (from[i] && !to[i]) {
      FreeTexts(i, to);
      to = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

}  // namespace

extern "C" {

// Frees what the type tag says is owned, then resets the value to VT_EMPTY, so a second call does
// nothing. An unsupported type is refused and left as it was.
HRESULT WINAPI PropVariantClear(PROPVARIANT* pvar)
{
  if (!pvar)
    return S_OK;
  switch (pvar->vt) {
  case VT_BSTR:
    SysFreeString(pvar->bstrVal);
    break;
  case VT_LPSTR:
    CoTaskMemFree(pvar->pszVal);
    break;
  case VT_LPWSTR:
    CoTaskMemFree(pvar->pwszVal);
    break;
  case VT_CLSID:
    CoTaskMemFree(pvar->puuid);
    break;
  case VT_BLOB:
    CoTaskMemFree(pvar->blob.pBlobData);
    break;
  case VT_UNKNOWN:
  case VT_DISPATCH:
  case VT_STREAM:
    if (pvar->punkVal)
      pvar->punkVal->Release();
    break;
  case VT_VECTOR | VT_I4:
  case VT_VECTOR | VT_UI4:
  case VT_VECTOR | VT_R8:
    // The counted arrays share one layout in the union, so caul reaches the pointer for all three
    // element types.
    CoTaskMemFree(pvar->caul.pElems);
    break;
  case VT_VECTOR | VT_LPSTR:
    FreeTexts(pvar->calpstr.cElems, pvar->calpstr.pElems);
    break;
  case VT_VECTOR | VT_LPWSTR:
    FreeTexts(pvar->calpwstr.cElems, pvar->calpwstr.pElems);
    break;
  default:
    // A VT_BYREF value points at data owned elsewhere: nothing is freed, only the PROPVARIANT is
    // reset.
    if (!IsSimple(pvar->vt) && !(pvar->vt & VT_BYREF))
      return STG_E_INVALIDPARAMETER;
    break;
  }
  PropVariantInit(pvar);
  return S_OK;
}

// The old content of pvarDest is overwritten without being freed, so the caller clears it first if
// it owns anything. The copy is built in a local and assigned last, so a failure leaves pvarDest
// unchanged.
HRESULT WINAPI PropVariantCopy(PROPVARIANT* pvarDest, const PROPVARIANT* pvarSrc)
{
  if (!pvarDest || !pvarSrc)
    return E_INVALIDARG;
  PROPVARIANT copy = *pvarSrc;
  HRESULT hr = S_OK;
  switch (pvarSrc->vt) {
  case VT_BSTR:
    // Copied by its stored length, so NULs inside the text are kept.
    copy.bstrVal = pvarSrc->bstrVal ? SysAllocStringLen(pvarSrc->bstrVal, SysStringLen(pvarSrc->bstrVal)) : nullptr;
    hr = pvarSrc->bstrVal && !copy.bstrVal ? E_OUTOFMEMORY : S_OK;
    break;
  case VT_LPSTR:
    copy.pszVal = CopyText(pvarSrc->pszVal);
    hr = pvarSrc->pszVal && !copy.pszVal ? E_OUTOFMEMORY : S_OK;
    break;
  case VT_LPWSTR:
    copy.pwszVal = CopyText(pvarSrc->pwszVal);
    hr = pvarSrc->pwszVal && !copy.pwszVal ? E_OUTOFMEMORY : S_OK;
    break;
  case VT_CLSID:
    // A CLSID is copied as an array of one element, or of none when the pointer is null.
    hr = CopyArray(pvarSrc->puuid ? 1u : 0u, pvarSrc->puuid, copy.puuid);
    break;
  case VT_BLOB:
    hr = CopyArray(pvarSrc->blob.cbSize, pvarSrc->blob.pBlobData, copy.blob.pBlobData);
    break;
  case VT_UNKNOWN:
  case VT_DISPATCH:
  case VT_STREAM:
    if (copy.punkVal)
      copy.punkVal->AddRef();
    break;
  case VT_VECTOR | VT_I4:
    hr = CopyArray(pvarSrc->cal.cElems, pvarSrc->cal.pElems, copy.cal.pElems);
    break;
  case VT_VECTOR | VT_UI4:
    hr = CopyArray(pvarSrc->caul.cElems, pvarSrc->caul.pElems, copy.caul.pElems);
    break;
  case VT_VECTOR | VT_R8:
    hr = CopyArray(pvarSrc->cadbl.cElems, pvarSrc->cadbl.pElems, copy.cadbl.pElems);
    break;
  case VT_VECTOR | VT_LPSTR:
    hr = CopyTexts(pvarSrc->calpstr.cElems, pvarSrc->calpstr.pElems, copy.calpstr.pElems);
    break;
  case VT_VECTOR | VT_LPWSTR:
    hr = CopyTexts(pvarSrc->calpwstr.cElems, pvarSrc->calpwstr.pElems, copy.calpwstr.pElems);
    break;
  default:
    if (!IsSimple(pvarSrc->vt))
      return STG_E_INVALIDPARAMETER;
    break;
  }
  if (FAILED(hr))
    return hr;
  *pvarDest = copy;
  return S_OK;
}

}  // extern "C"
