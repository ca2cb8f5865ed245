// The file formats behind the decoders and encoders: whole files in memory
// to pixels and properties, and back.
#pragma once

#include <string>

#include "Pixels.h"

namespace imaging {

// The format a file's first bytes show.
Format Sniff(const uint8_t* data, size_t size);

// False when the bytes are not a readable picture of that format.
bool DecodeJpeg(const uint8_t* data, size_t size, Pixels& pixels, Properties& properties);
bool DecodePng(const uint8_t* data, size_t size, Pixels& pixels, Properties& properties);
bool DecodeBmp(const uint8_t* data, size_t size, Pixels& pixels);

bool EncodeJpeg(const Pixels& pixels, int quality, const Properties& properties, std::vector<uint8_t>& out);
bool EncodePng(const Pixels& pixels, int compression, const Properties& properties, std::vector<uint8_t>& out);
bool EncodeBmp(const Pixels& pixels, std::vector<uint8_t>& out);

// A little-endian TIFF directory of the items (the body of an Exif block);
// items of other types than byte, ASCII, short and long are left out.
std::vector<uint8_t> BuildTiffDirectory(const Properties& properties);
// The items of the first directory; nothing for a block that is not one.
Properties ParseTiffDirectory(const uint8_t* data, size_t size);

}  // namespace imaging
