// Thumbnail providers.
#pragma once

#include "win/unknwn.h"

// Lets a host ask a handler for a thumbnail bitmap of up to cx pixels a side and learn how to
// treat its alpha.
typedef enum WTS_ALPHATYPE { WTSAT_UNKNOWN = 0, WTSAT_RGB = 1, WTSAT_ARGB = 2 } WTS_ALPHATYPE;

struct IThumbnailProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha) = 0;
};
WIN_COM_UUID(IThumbnailProvider, 0xe357fccd, 0xa995, 0x4576, 0xb0, 0x1f, 0x23, 0x46, 0x30, 0x15, 0x4e, 0x96)

inline constexpr IID IID_IThumbnailProvider = __uuidof(IThumbnailProvider);
