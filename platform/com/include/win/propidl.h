// PROPVARIANT: the variant of the property system. PropVariantClear frees
// what it holds (texts with CoTaskMemFree, BSTRs, counted vectors, blobs,
// CLSIDs, interface references); PropVariantCopy copies deeply.
#pragma once

#include "win/oleauto.h"

typedef struct tagCALPWSTR {
  ULONG cElems;
  LPWSTR* pElems;
} CALPWSTR;
typedef struct tagCALPSTR {
  ULONG cElems;
  LPSTR* pElems;
} CALPSTR;
typedef struct tagCAUL {
  ULONG cElems;
  ULONG* pElems;
} CAUL;
typedef struct tagCAL {
  ULONG cElems;
  LONG* pElems;
} CAL;
typedef struct tagCADBL {
  ULONG cElems;
  DOUBLE* pElems;
} CADBL;
typedef struct tagBLOB {
  ULONG cbSize;
  BYTE* pBlobData;
} BLOB;

typedef struct tagPROPVARIANT PROPVARIANT;
struct tagPROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    CHAR cVal;
    UCHAR bVal;
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LARGE_INTEGER hVal;
    ULARGE_INTEGER uhVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    FILETIME filetime;
    CLSID* puuid;
    BLOB blob;
    BSTR bstrVal;
    LPSTR pszVal;
    LPWSTR pwszVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    IStream* pStream;
    CAL cal;
    CAUL caul;
    CADBL cadbl;
    CALPSTR calpstr;
    CALPWSTR calpwstr;
  };
};
typedef PROPVARIANT* LPPROPVARIANT;
typedef const PROPVARIANT& REFPROPVARIANT;

inline void PropVariantInit(PROPVARIANT* pvar) { std::memset(pvar, 0, sizeof(PROPVARIANT)); }

extern "C" {
// STG_E_INVALIDPARAMETER for a type it does not know (the variant is then
// left as it was).
HRESULT WINAPI PropVariantClear(PROPVARIANT* pvar);
HRESULT WINAPI PropVariantCopy(PROPVARIANT* pvarDest, const PROPVARIANT* pvarSrc);
}
