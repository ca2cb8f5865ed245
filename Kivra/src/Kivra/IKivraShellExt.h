// The extension's own interface: which features the server supports.
#pragma once

#include "win/unknwn.h"

struct IKivraShellExt : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSupportedFeatures(int* features) = 0;
};
// {E037E0DD-9C0E-4821-991D-0C730438999E}
WIN_COM_UUID(IKivraShellExt, 0xE037E0DD, 0x9C0E, 0x4821, 0x99, 0x1D, 0x0C, 0x73, 0x04, 0x38, 0x99, 0x9E)

// {8309DE88-AA90-496D-A213-7E6967F50AAA}
inline constexpr CLSID CLSID_KivraShellExt = {
    0x8309DE88, 0xAA90, 0x496D, {0xA2, 0x13, 0x7E, 0x69, 0x67, 0xF5, 0x0A, 0xAA}};
inline constexpr IID IID_IKivraShellExt = __uuidof(IKivraShellExt);
