/*
 * Keeps the fixed table of codecs and answers two questions from it: which encoder a class
 * identifier names, and which decoders or encoders exist. Each format has two entries, one per
 * direction, told apart by the encoder flag. The lists for callers are packed into a single block,
 * so one CoTaskMemFree releases records and texts together.
 */
#include "CodecList.h"

#include <cstring>
#include <string>

#include "win/objbase.h"

namespace imaging {

namespace {

// The entries' identifiers differ in the first field and the last byte; a new codec needs a pair
// not yet in the table.
constexpr GUID Id(uint32_t d1, uint8_t last)
{
  return {d1, 0x4C71, 0x4E2B, {0x9A, 0x31, 0x5E, 0x0C, 0x27, 0x61, 0x8D, last}};
}

// Length in 16-bit units including the terminator: "PNG" takes 4.
size_t Units(const char16_t* text) { return std::char_traits<char16_t>::length(text) + 1; }

}  // namespace

// Built on first use and never changed afterwards, so pointers to its entries stay valid, as
// FindEncoder and CodecInfoList need.
const std::vector<Codec>& Codecs()
{
  static const std::vector<Codec> codecs = {
      {Id(0x5A3E0101, 0x01), ImageFormatJPEG, Format::Jpeg, u"Built-in JPEG Codec", u"JPEG",
       u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", false},
      {Id(0x5A3E0102, 0x02), ImageFormatPNG, Format::Png, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png", false},
      {Id(0x5A3E0103, 0x03), ImageFormatBMP, Format::Bmp, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB", u"image/bmp",
       false},
      {Id(0x5A3E0201, 0x11), ImageFormatJPEG, Format::Jpeg, u"Built-in JPEG Codec", u"JPEG",
       u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", true},
      {Id(0x5A3E0202, 0x12), ImageFormatPNG, Format::Png, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png", true},
      {Id(0x5A3E0203, 0x13), ImageFormatBMP, Format::Bmp, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB", u"image/bmp",
       true},
  };
  return codecs;
}

// A decoder's identifier gives null, even though the same format has an encoder.
const Codec* FindEncoder(const CLSID& clsid)
{
  for (const Codec& c : Codecs())
    if (c.encoder && IsEqualCLSID(c.clsid, clsid))
      return &c;
  return nullptr;
}

// Works in two passes: the first picks the entries and adds up their text lengths, the second
// fills the block. On failure count and list are left untouched.
HRESULT CodecInfoList(bool encoders, UINT* count, ImageCodecInfo** list)
{
  if (!count || !list)
    return E_INVALIDARG;
  std::vector<const Codec*> chosen;
  size_t textUnits = 0;
  for (const Codec& c : Codecs())
    if (c.encoder == encoders) {
      chosen.push_back(&c);
      // These five texts must match the five put calls below; a text added there but not here
      // would run past the block.
      textUnits += Units(c.name) + Units(u"") + Units(c.description) + Units(c.extensions) + Units(c.mimeType);
    }
  const size_t bytes = sizeof(ImageCodecInfo) * chosen.size() + sizeof(char16_t) * textUnits;
  auto* block = static_cast<ImageCodecInfo*>(CoTaskMemAlloc(bytes));
  if (!block)
    return E_OUTOFMEMORY;
  // Texts start right behind the last record; put copies each one there, moves on and returns
  // where it landed.
  auto* text = reinterpret_cast<char16_t*>(block + chosen.size());
  const auto put = [&text](const char16_t* value) {
    const size_t n = Units(value);
    std::memcpy(text, value, n * sizeof(char16_t));
    const char16_t* at = text;
    text += n;
    return at;
  };
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Codec& c = *chosen[i];
    ImageCodecInfo& info = block[i];
    // CoTaskMemAlloc does not clear memory, so this zeroes the signature fields, which are not set
    // below.
    info = ImageCodecInfo{};
    info.Clsid = c.clsid;
    info.FormatID = c.formatId;
    info.CodecName = put(c.name);
    info.DllName = put(u"");
    info.FormatDescription = put(c.description);
    info.FilenameExtension = put(c.extensions);
    info.MimeType = put(c.mimeType);
    info.Flags = (encoders ? ImageCodecFlagsEncoder : ImageCodecFlagsDecoder) | ImageCodecFlagsSupportBitmap |
                 ImageCodecFlagsBuiltin;
    info.Version = 1;
  }
  *count = static_cast<UINT>(chosen.size());
  *list = block;
  return S_OK;
}

}  // namespace imaging
