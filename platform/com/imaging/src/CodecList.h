// The codecs the factory has: their identifiers, names and MIME types, and
// the lists handed to callers.
#pragma once

#include <vector>

#include "Pixels.h"

namespace imaging {

struct Codec {
  CLSID clsid;
  GUID formatId;
  Format format;
  const char16_t* name;
  const char16_t* description;
  const char16_t* extensions;
  const char16_t* mimeType;
  bool encoder;
};

const std::vector<Codec>& Codecs();
const Codec* FindEncoder(const CLSID& clsid);
// One CoTaskMemAlloc block of the decoders' or the encoders' records.
HRESULT CodecInfoList(bool encoders, UINT* count, ImageCodecInfo** list);

}  // namespace imaging
