// The instrument system's OBEX service, as COM objects over the Bluetooth
// stand-in (win/bluetooth.h):
//
// - CLSID_Obex (IObex, IObexCaps, IConnectionPointContainer): a device
//   search over the machine's device table. While it runs, the table is
//   read every kObexScanIntervalMs; each device seen first is announced to
//   the advised IObexSink objects with OE_DEVICE_FOUND and its property
//   bag, a device whose properties changed since with OE_DEVICE_UPDATED and
//   the same bag. Notifications come on the search's own thread.
//   BindToDevice gives the IObexDevice of a bag's "Address" (and "Port").
// - CLSID_HeaderCollection (IHeaderCollection): the headers of a request.
// - CLSID_PropertyBag (IPropertyBag): values by name; Read of a name not
//   written is E_INVALIDARG.
//
// A device bag holds "Name" (text), "Address" (text "XX:XX:XX:XX:XX:XX"),
// "Transport" (the GUID text of CLSID_BthTransport) and, for a device that
// can be reached, "ServiceUUID" (the classes of its service records, each
// "{0000xxxx-0000-1000-8000-00805f9b34fb}", joined by ';') and, when it has
// an object-push record, "Port" (that record's RFCOMM channel, VT_I4).
//
// IObexDevice speaks OBEX 1.0 over an RFCOMM connection to the device's
// object-push service: Connect sends CONNECT, Put sends the request headers
// in a first PUT packet and gives a stream whose writes go out as Body
// headers and whose Commit sends the final PUT with End-of-Body; a stream
// released before its Commit aborts the PUT. Disconnect sends DISCONNECT
// and closes the connection, as releasing the device does. A request the
// peer refuses fails with OBEX_E_RESPONSE(response code).
#pragma once

#include "win/objidl.h"
#include "win/ocidl.h"
#include "win/oleauto.h"

typedef enum _OBEX_EVENT {
  OE_DEVICE_FOUND = 5,
  OE_DEVICE_UPDATED = 7,
} OBEX_EVENT;

// IObexCaps::SetCaps: announce updates of devices already found.
#define SEND_DEVICE_UPDATES 0x00000001

inline constexpr unsigned kObexScanIntervalMs = 500;

#define FACILITY_OBEX 0x0200
// The peer answered with another code than the one the request needs.
#define OBEX_E_RESPONSE(code) MAKE_HRESULT(1, FACILITY_OBEX, 0x0100 | ((code)&0x7F))
#define OBEX_E_NOT_CONNECTED MAKE_HRESULT(1, FACILITY_OBEX, 0x0001)
#define OBEX_E_CONNECTION_LOST MAKE_HRESULT(1, FACILITY_OBEX, 0x0002)
#define OBEX_E_BAD_PACKET MAKE_HRESULT(1, FACILITY_OBEX, 0x0003)
#define OBEX_E_DEVICE_NOT_FOUND MAKE_HRESULT(1, FACILITY_OBEX, 0x0004)

struct IObexDevice;

struct IHeaderCollection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddName(LPCWSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddLength(DWORD dwLength) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAll() = 0;
};
WIN_COM_UUID(IHeaderCollection, 0x6E2AF2A6, 0x4B6F, 0x4E1D, 0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60)

struct IObexSink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Notify(OBEX_EVENT Event, IUnknown* pUnk1, IUnknown* pUnk2) = 0;
};
WIN_COM_UUID(IObexSink, 0x6E2AF2A7, 0x4B6F, 0x4E1D, 0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60)

struct IObexDevice : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Connect(LPCWSTR pszPassword, DWORD dwCapability, IHeaderCollection* pHeaders) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect(IHeaderCollection* pHeaders) = 0;
  virtual HRESULT STDMETHODCALLTYPE Put(IHeaderCollection* pHeaders, IStream** ppStream) = 0;
};
WIN_COM_UUID(IObexDevice, 0x6E2AF2A8, 0x4B6F, 0x4E1D, 0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60)

struct IObex : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize() = 0;
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  virtual HRESULT STDMETHODCALLTYPE StartDeviceEnum() = 0;
  virtual HRESULT STDMETHODCALLTYPE StopDeviceEnum() = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToDevice(IPropertyBag* pPropertyBag, IObexDevice** ppDevice) = 0;
};
WIN_COM_UUID(IObex, 0x6E2AF2A9, 0x4B6F, 0x4E1D, 0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60)

struct IObexCaps : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetCaps(DWORD dwCaps) = 0;
};
WIN_COM_UUID(IObexCaps, 0x6E2AF2AA, 0x4B6F, 0x4E1D, 0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60)

inline constexpr IID IID_IHeaderCollection = __uuidof(IHeaderCollection);
inline constexpr IID IID_IObexSink = __uuidof(IObexSink);
inline constexpr IID IID_IObexDevice = __uuidof(IObexDevice);
inline constexpr IID IID_IObex = __uuidof(IObex);
inline constexpr IID IID_IObexCaps = __uuidof(IObexCaps);

inline constexpr CLSID CLSID_Obex = {0x6E2AF2B0, 0x4B6F, 0x4E1D, {0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60}};
inline constexpr CLSID CLSID_HeaderCollection = {
    0x6E2AF2B1, 0x4B6F, 0x4E1D, {0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60}};
// A property bag of texts and numbers, to name a device to BindToDevice.
inline constexpr CLSID CLSID_PropertyBag = {
    0x6E2AF2B3, 0x4B6F, 0x4E1D, {0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60}};
// The Bluetooth transport of a device bag's "Transport".
inline constexpr CLSID CLSID_BthTransport = {
    0x6E2AF2B2, 0x4B6F, 0x4E1D, {0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60}};

// The Bluetooth service classes of OBEX.
inline constexpr GUID OBEXObjectPushServiceClass_UUID = {
    0x00001105, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
inline constexpr GUID OBEXFileTransferServiceClass_UUID = {
    0x00001106, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
