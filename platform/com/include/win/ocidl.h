// Connection points (outgoing interfaces of an object and the sinks advised
// on them) and property bags.
#pragma once

#include "win/oleauto.h"

// Lets a client receive an object's outgoing calls: it asks the container for the connection point
// of an interface, passes its sink to Advise, and later hands the returned cookie to Unadvise. The
// enumerators walk an object's points and a point's current sinks. Separate from that, a property
// bag reads and writes named VARIANTs, reporting read errors to a log, and a hosted object is
// given its site. The interfaces are pure virtual, so the order of their methods is the binary
// contract.
typedef struct tagCONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
} CONNECTDATA, *LPCONNECTDATA;

// Declared ahead because IConnectionPoint names the container in a signature, while the
// container's own methods lead back to IConnectionPoint.
struct IConnectionPointContainer;

struct IEnumConnections : IUnknown {
  // Returns S_FALSE when fewer than cConnections remain; the caller releases each pUnk it
  // receives.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cConnections, LPCONNECTDATA rgcd, ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cConnections) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** ppEnum) = 0;
};
WIN_COM_UUID(IEnumConnections, 0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)

struct IConnectionPoint : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // The point keeps a reference to the sink until Unadvise, so a sink that also holds the source
  // forms a cycle that only Unadvise breaks.
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) = 0;
};
WIN_COM_UUID(IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)

struct IEnumConnectionPoints : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cConnections) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** ppEnum) = 0;
};
WIN_COM_UUID(IEnumConnectionPoints, 0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  // Here riid names the outgoing interface the sink implements, not an interface to query on the
  // container.
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};
WIN_COM_UUID(IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)

struct IErrorLog : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddError(LPCOLESTR pszPropName, EXCEPINFO* pExcepInfo) = 0;
};
WIN_COM_UUID(IErrorLog, 0x3127CA40, 0x446E, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)

struct IPropertyBag : IUnknown {
  // On entry the vt of pVar states the type wanted, so the caller must initialise it; VT_EMPTY
  // accepts the stored type.
  virtual HRESULT STDMETHODCALLTYPE Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(LPCOLESTR pszPropName, VARIANT* pVar) = 0;
};
WIN_COM_UUID(IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)

inline constexpr IID IID_IEnumConnections = __uuidof(IEnumConnections);
inline constexpr IID IID_IConnectionPoint = __uuidof(IConnectionPoint);
inline constexpr IID IID_IEnumConnectionPoints = __uuidof(IEnumConnectionPoints);
inline constexpr IID IID_IConnectionPointContainer = __uuidof(IConnectionPointContainer);
inline constexpr IID IID_IErrorLog = __uuidof(IErrorLog);
inline constexpr IID IID_IPropertyBag = __uuidof(IPropertyBag);

// An object told of its container (the site) by whoever hosts it.
struct IObjectWithSite : IUnknown {
  // A null pUnkSite detaches the object, which then releases the site it held.
  virtual HRESULT STDMETHODCALLTYPE SetSite(IUnknown* pUnkSite) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSite(REFIID riid, void** ppvSite) = 0;
};
WIN_COM_UUID(IObjectWithSite, 0xFC4801A3, 0x2BA9, 0x11CF, 0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52)

inline constexpr IID IID_IObjectWithSite = __uuidof(IObjectWithSite);
