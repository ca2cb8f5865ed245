// The sample in-process server of the tests: class "Sample.Counter", a
// counter with a dual interface and change events.
#pragma once

#include "win/ocidl.h"

struct ICounter : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Increment(LONG by, LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(LONG* value) = 0;
};
WIN_COM_UUID(ICounter, 0x5E1A7C10, 0x1B2D, 0x4C3E, 0x8F, 0x40, 0x5A, 0x6B, 0x7C, 0x8D, 0x9E, 0x01)

struct ICounterEvents : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Changed(LONG value) = 0;
};
WIN_COM_UUID(ICounterEvents, 0x5E1A7C10, 0x1B2D, 0x4C3E, 0x8F, 0x40, 0x5A, 0x6B, 0x7C, 0x8D, 0x9E, 0x02)

inline constexpr CLSID CLSID_SampleCounter = {
    0x5E1A7C10, 0x1B2D, 0x4C3E, {0x8F, 0x40, 0x5A, 0x6B, 0x7C, 0x8D, 0x9E, 0x00}};

// Members by late binding: "Value" (property, VT_I4, read and write),
// "Increment" (by, VT_I4 → the new value), "Scale" (factor, VT_R8 → value ×
// factor), "Describe" (→ "Counter at <value>"), "Fail" (raises an exception
// with the source "Sample.Counter" and the text "Failed on purpose").
enum SampleDispId : DISPID {
  kDispValue = 1,
  kDispIncrement = 2,
  kDispScale = 3,
  kDispDescribe = 4,
  kDispFail = 5,
};
