// The property system: property stores, their capabilities, initialisation
// of handlers by stream, and the functions of PropSys.dll.
//
// PropSys.dll is the system library propsys.so of the platform's system
// folder (win::SystemFolder()). PSRegisterPropertySchema reads a
// property-description schema file (the propertyDescription elements with
// name, formatID, propID and typeInfo type) and records it under
// HKLM\Software\Microsoft\Windows\CurrentVersion\PropertySystem\PropertySchema
// (one numbered subkey per file: "URI" = the file's full path);
// PSUnregisterPropertySchema removes that record. PSCoerceToCanonicalValue
// converts a value to the type the registered schemas give its key:
// TYPE_E_ELEMENTNOTFOUND for a key no registered schema describes (the value
// untouched), the conversion's failure (and VT_EMPTY) for a value that does
// not convert; VT_EMPTY stays VT_EMPTY with S_OK.
#pragma once

#include "win/objidl.h"
#include "win/propidl.h"
#include "win/propkeydef.h"

#ifndef TYPE_E_ELEMENTNOTFOUND
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802BL)
#endif
#ifndef INPLACE_S_TRUNCATED
#define INPLACE_S_TRUNCATED ((HRESULT)0x000401A0L)
#endif

struct IPropertyStore : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAt(DWORD iProp, PROPERTYKEY* pkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT propvar) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};
WIN_COM_UUID(IPropertyStore, 0x886d8eeb, 0x8cf2, 0x4446, 0x8d, 0x02, 0xcd, 0xba, 0x1d, 0xbd, 0xcf, 0x99)

struct IPropertyStoreCapabilities : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE IsPropertyWritable(REFPROPERTYKEY key) = 0;
};
WIN_COM_UUID(IPropertyStoreCapabilities, 0xc8e2d566, 0x186e, 0x4d49, 0xbf, 0x41, 0x69, 0x09, 0xea, 0xd5, 0x6a, 0xcc)

struct IInitializeWithStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IStream* pstream, DWORD grfMode) = 0;
};
WIN_COM_UUID(IInitializeWithStream, 0xb824b49d, 0x22ac, 0x4161, 0xac, 0x8a, 0x99, 0x16, 0xe8, 0xfa, 0x3f, 0x7f)

inline constexpr IID IID_IPropertyStore = __uuidof(IPropertyStore);
inline constexpr IID IID_IPropertyStoreCapabilities = __uuidof(IPropertyStoreCapabilities);
inline constexpr IID IID_IInitializeWithStream = __uuidof(IInitializeWithStream);

// The entry points of PropSys.dll, as callers bind them by name.
typedef HRESULT(WINAPI* PFN_PSRegisterPropertySchema)(PCWSTR pszPath);
typedef HRESULT(WINAPI* PFN_PSUnregisterPropertySchema)(PCWSTR pszPath);
typedef HRESULT(WINAPI* PFN_PSCoerceToCanonicalValue)(REFPROPERTYKEY key, PROPVARIANT* ppropvar);
