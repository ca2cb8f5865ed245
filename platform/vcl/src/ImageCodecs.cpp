/*
 * Recognises PNG, JPEG and GIF data by its leading bytes and encodes RGBA pixels as PNG or JPEG.
 * Both encoders work a row at a time, repacking four-byte pixels into a small buffer before
 * handing it on. PNG output is appended to the caller's vector through a write callback, and JPEG
 * rows are supplied by a lambda on request.
 */
#include "ImageCodecs.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "standin/jpeg_encoder.h"

namespace vcl::detail {

bool IsPng(const std::vector<uint8_t>& b)
{
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

bool IsGif(const std::vector<uint8_t>& b)
{
  return b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0);
}

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Nothing to flush in memory, but the function has to exist: given a null pointer, libpng would
// use its own flush, which expects a FILE.
void PngFlush(png_structp) {}

}  // namespace

bool EncodePng(const uint8_t* rgba, int width, int height, bool withAlpha, std::vector<uint8_t>& out)
{
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Declared ahead of setjmp so that a jump back from libpng does not bypass its construction, and
  // its destructor runs on the error return too.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // libpng reports errors by jumping back here, where the test is then non-zero. Partial output is
  // dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = withAlpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
    // Without alpha the pixels are packed 3 bytes apart and the fourth source byte is skipped.
    for (int x = 0; x < width; ++x)
      std::memcpy(&row[static_cast<size_t>(x) * channels], src + static_cast<size_t>(x) * 4, channels);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeJpeg(const uint8_t* rgba, int width, int height, int quality, bool grayscale, std::vector<uint8_t>& out)
{
  // One buffer serves every row, so a returned pointer is good only until the next row is
  // requested.
  std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
  return jpeg::EncodeJpeg(
      width, height, grayscale ? jpeg::JpegRows::Gray : jpeg::JpegRows::Rgb, quality,
      [&](int y) {
        const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = src + static_cast<size_t>(x) * 4;
          // The weights add up to 1000 and 500 rounds to nearest: pure red gives 76745 / 1000 =
          // 76, and white stays 255. Alpha is ignored.
          if (grayscale)
            line[x] = static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
          else
            std::memcpy(&line[static_cast<size_t>(x) * 3], p, 3);
        }
        return line.data();
      },
      out);
}

}  // namespace vcl::detail
