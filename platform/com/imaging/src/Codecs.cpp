/*
 * Converts between JPEG, PNG or BMP bytes and Pixels, the 24-bit blue, green, red picture with its
 * top row first. Sniff names the format from the leading bytes; each decoder then sizes the
 * picture through Pixels::Allocate, which enforces one size limit for all. JPEG and PNG carry
 * properties as a little-endian TIFF directory, written by BuildTiffDirectory and read by
 * ParseTiffDirectory. Both libraries report errors by longjmp, so those functions set their jump
 * target before the calls that can fail.
 */
#include "Codecs.h"

// The system's types name INT32 already, as basetsd.h does.
#define _BASETSD_H_
#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "standin/jpeg_encoder.h"

namespace imaging {

// A refused size leaves the object as it was. The limit also keeps byte counts small: 16384 by
// 16384 at 3 bytes a pixel is 805306368, which fits 32 bits.
bool Pixels::Allocate(uint32_t w, uint32_t h)
{
  if (w == 0 || h == 0 || w > 16384 || h > 16384)
    return false;
  width = w;
  height = h;
  stride = StrideFor(w);
  bytes.assign(static_cast<size_t>(stride) * h, 0);
  return true;
}

// The resolution is a fixed 96 dots per inch; whatever a file says about it is not carried over.
ImageInfo InfoOf(const Pixels& pixels, const GUID& rawFormat)
{
  ImageInfo info{};
  info.RawDataFormat = rawFormat;
  info.PixelFormat = PixelFormat24bppRGB;
  info.Width = pixels.width;
  info.Height = pixels.height;
  info.TileWidth = pixels.width;
  info.TileHeight = 1;
  info.Xdpi = info.Ydpi = 96.0;
  return info;
}

// Each length test comes before the bytes are read, so short or empty input ends as Unknown.
Format Sniff(const uint8_t* data, size_t size)
{
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return Format::Jpeg;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
    return Format::Png;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M')
    return Format::Bmp;
  return Format::Unknown;
}

namespace {

// Low byte first, as TIFF "II" and BMP need: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Neither reader checks bounds; callers make sure the bytes exist.
uint32_t Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

// Bytes per value of a property type. Zero marks a type that is not carried, and both directory
// functions skip such items.
size_t TypeSize(WORD type)
{
  switch (type) {
  case PropertyTagTypeByte:
  case PropertyTagTypeASCII:
    return 1;
  case PropertyTagTypeShort:
    return 2;
  case PropertyTagTypeLong:
    return 4;
  default:
    return 0;
  }
}

// libjpeg reports errors by a jump back to the caller's setjmp.
struct JpegError {
  // Must stay the first member: JpegFail gets a pointer to mgr and casts it to the whole
  // JpegError.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. It must not return, because
// libjpeg does not expect to continue after an error.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

const uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

// Lays out the header, a sorted table of 12-byte entries and then the values too long for an
// entry. Items of an unknown type, or whose length is not a whole number of values, are left out.
std::vector<uint8_t> BuildTiffDirectory(const Properties& properties)
{
  std::vector<const Property*> items;
  for (const Property& p : properties)
    if (TypeSize(p.type) != 0 && p.value.size() % TypeSize(p.type) == 0)
      items.push_back(&p);
  // TIFF requires entries in ascending tag order.
  std::sort(items.begin(), items.end(), [](const Property* a, const Property* b) { return a->id < b->id; });
  std::vector<uint8_t> out{'I', 'I', 42, 0};
  Put32(out, 8);
  Put16(out, static_cast<uint32_t>(items.size()));
  // Where the long values start: header 8, entry count 2, 12 per entry, and 4 for the link to a
  // next directory. Two items give 38.
  uint32_t dataOffset = 8 + 2 + 12 * static_cast<uint32_t>(items.size()) + 4;
  std::vector<uint8_t> data;
  for (const Property* p : items) {
    Put16(out, p->id & 0xFFFF);
    Put16(out, p->type);
    // TIFF counts values, not bytes: 8 bytes of LONG are written as 2.
    Put32(out, static_cast<uint32_t>(p->value.size() / TypeSize(p->type)));
    // Values of up to 4 bytes sit in the entry itself, padded with zeros; longer ones leave their
    // offset there, measured from the start of the header.
    if (p->value.size() <= 4) {
      uint8_t inline4[4] = {};
      std::copy(p->value.begin(), p->value.end(), inline4);
      out.insert(out.end(), inline4, inline4 + 4);
    } else {
      Put32(out, dataOffset + static_cast<uint32_t>(data.size()));
      data.insert(data.end(), p->value.begin(), p->value.end());
      // Keeps every value at an even offset, as TIFF asks; dataOffset is itself even.
      if (data.size() % 2)
        data.push_back(0);
    }
  }
  // Zero means no further directory follows.
  Put32(out, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Reads the first directory of untested bytes. A bad header or a table that does not fit gives an
// empty result; a single bad entry is skipped and the rest are kept.
Properties ParseTiffDirectory(const uint8_t* data, size_t size)
{
  Properties result;
  if (size < 8 || data[0] != 'I' || data[1] != 'I' || Get16(data + 2) != 42)
    return result;
  const uint32_t ifd = Get32(data + 4);
  // The order matters: once ifd is known not to exceed size, the unsigned subtraction cannot wrap.
  if (ifd > size || size - ifd < 2)
    return result;
  const uint32_t count = Get16(data + ifd);
  // Proves the whole table lies inside the data, so the loop can read entries without further
  // checks.
  if ((size - ifd - 2) / 12 < count)
    return result;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + ifd + 2 + 12 * i;
    Property p;
    p.id = Get16(entry);
    p.type = static_cast<WORD>(Get16(entry + 2));
    const size_t unit = TypeSize(p.type);
    // Widened to 64 bits because a count taken from the file, times 4, can exceed 32 bits and
    // would then slip past the range check.
    const uint64_t length = static_cast<uint64_t>(Get32(entry + 4)) * unit;
    if (unit == 0)
      continue;
    if (length <= 4) {
      p.value.assign(entry + 8, entry + 8 + length);
    } else {
      const uint32_t offset = Get32(entry + 8);
      if (offset > size || size - offset < length)
        continue;
      p.value.assign(data + offset, data + offset + length);
    }
    result.push_back(std::move(p));
  }
  return result;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Pixels& pixels, Properties& properties)
{
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegFail;
  error.mgr.emit_message = JpegQuiet;
  // Errors raised by libjpeg below come back here and end in false. The zeroed info lets the
  // destroy call work even if creation itself failed.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  // Must precede jpeg_read_header, which otherwise discards APP1 blocks. 0xFFFF is enough for the
  // longest marker.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // Set after the header, which fills in defaults, and before decompression starts. Rows then
  // arrive in the byte order of Pixels.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (!pixels.Allocate(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // jpeg_read_scanlines advances output_scanline, so each round fetches the address of the next
  // row.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.Row(info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  // Other data can also use APP1, hence the test for the Exif identifier; the first match wins.
  // This has to run before jpeg_finish_decompress, which frees the saved markers.
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, kExifId, 6) == 0) {
      properties = ParseTiffDirectory(m->data + 6, m->data_length - 6);
      break;
    }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// With no properties the encoder gets a null block and not an empty one.
bool EncodeJpeg(const Pixels& pixels, int quality, const Properties& properties, std::vector<uint8_t>& out)
{
  std::vector<uint8_t> exif;
  if (!properties.empty()) {
    exif.assign(kExifId, kExifId + 6);
    const std::vector<uint8_t> tiff = BuildTiffDirectory(properties);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
  }
  return jpeg::EncodeJpeg(
      static_cast<int>(pixels.width), static_cast<int>(pixels.height), jpeg::JpegRows::Bgr, quality,
      [&](int y) { return pixels.Row(static_cast<uint32_t>(y)); }, out, exif.empty() ? nullptr : &exif);
}

namespace {

struct PngReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// The position never passes size, so the subtraction cannot wrap. png_error does not return; it
// jumps to the caller's setjmp.
void PngRead(png_structp png, png_bytep out, png_size_t count)
{
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (reader->size - reader->at < count)
    png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

void PngWrite(png_structp png, png_bytep in, png_size_t count)
{
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), in, in + count);
}

void PngFlush(png_structp) {}
void PngWarn(png_structp, png_const_charp) {}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Pixels& pixels, Properties& properties)
{
  // With no error function given, libpng's own jumps to png_jmpbuf.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarn);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngReader reader{data, size, 0};
  // Both buffers are declared ahead of setjmp so that a jump back does not skip their destructors.
  std::vector<png_bytep> rows;
  std::vector<uint8_t> rgba;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, PngRead);
  png_read_info(png, info);
  // These settings bring every PNG kind to 8-bit blue, green, red, alpha: palettes and low depths
  // are expanded, 16 bits cut to 8, gray spread to three channels and opaque alpha added where
  // there is none. The buffer below counts on these 4 bytes a pixel.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const uint32_t w = png_get_image_width(png, info);
  const uint32_t h = png_get_image_height(png, info);
  if (!pixels.Allocate(w, h))
    png_error(png, "size");
  rgba.resize(static_cast<size_t>(w) * 4 * h);
  rows.resize(h);
  for (uint32_t y = 0; y < h; ++y)
    rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4;
  png_read_image(png, rows.data());
  // An eXIf chunk may follow the image data, so the properties are fetched after this call.
  png_read_end(png, info);
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) != 0 && exif != nullptr)
    properties = ParseTiffDirectory(exif, exifLength);
  // Alpha is dropped, not blended: a transparent pixel keeps its stored color.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      std::memcpy(pixels.Row(y) + 3 * x, rows[y] + 4 * x, 3);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// On false, out may already hold the beginning of a file and must not be used.
bool EncodePng(const Pixels& pixels, int compression, const Properties& properties, std::vector<uint8_t>& out)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarn);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> tiff = properties.empty() ? std::vector<uint8_t>() : BuildTiffDirectory(properties);
  std::vector<png_bytep> rows(pixels.height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  out.clear();
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_compression_level(png, std::clamp(compression, 0, 9));
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!tiff.empty())
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(tiff.size()), tiff.data());
  png_write_info(png, info);
  // Rows are in blue, green, red order; libpng swaps them, as the file stores red first.
  png_set_bgr(png);
  for (uint32_t y = 0; y < pixels.height; ++y)
    rows[y] = const_cast<png_bytep>(pixels.Row(y));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Takes uncompressed 24- and 32-bit pictures. The 54 bytes are the 14-byte file header plus the
// 40-byte info header whose fields are read here.
bool DecodeBmp(const uint8_t* data, size_t size, Pixels& pixels)
{
  if (size < 54 || data[0] != 'B' || data[1] != 'M')
    return false;
  const uint32_t offset = Get32(data + 10);
  const int32_t w = static_cast<int32_t>(Get32(data + 18));
  const int32_t h = static_cast<int32_t>(Get32(data + 22));
  const uint32_t bits = Get16(data + 28);
  const uint32_t compression = Get32(data + 30);
  if (w <= 0 || h == 0 || (bits != 24 && bits != 32) || compression != 0)
    return false;
  // A negative height marks rows stored top first. Widening before the negation covers the lowest
  // 32-bit value, whose positive does not fit 32 bits.
  const uint32_t rows = static_cast<uint32_t>(h < 0 ? -static_cast<int64_t>(h) : h);
  if (!pixels.Allocate(static_cast<uint32_t>(w), rows))
    return false;
  const uint32_t bytesPerPixel = bits / 8;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const uint64_t sourceStride = (static_cast<uint64_t>(w) * bytesPerPixel + 3) & ~3ull;
  // Dividing the remaining bytes by the row size checks that all rows are present before any is
  // read.
  if (offset > size || (size - offset) / sourceStride < rows)
    return false;
  for (uint32_t y = 0; y < rows; ++y) {
    // Bottom-up files are flipped: with 3 rows, target row 0 comes from source row 2.
    const uint32_t sourceRow = h < 0 ? y : rows - 1 - y;
    const uint8_t* in = data + offset + sourceRow * sourceStride;
    uint8_t* outRow = pixels.Row(y);
    for (int32_t x = 0; x < w; ++x)
      std::memcpy(outRow + 3 * x, in + bytesPerPixel * x, 3);
  }
  return true;
}

bool EncodeBmp(const Pixels& pixels, std::vector<uint8_t>& out)
{
  // Rows are written out with their padding, so stride must already be the multiple of 4 that BMP
  // demands.
  const uint32_t imageSize = pixels.stride * pixels.height;
  out.clear();
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, pixels.width);
  // A positive height declares bottom-up rows, which is why the loop below starts at the last one.
  Put32(out, pixels.height);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // Testing before the decrement lets the unsigned counter reach row 0 and stop: a height of 2
  // writes row 1, then row 0.
  for (uint32_t y = pixels.height; y-- > 0;)
    out.insert(out.end(), pixels.Row(y), pixels.Row(y) + pixels.stride);
  return true;
}

}  // namespace imaging
