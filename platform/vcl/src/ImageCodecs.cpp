#include "ImageCodecs.h"

#include <png.h>
#include <stdio.h>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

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
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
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
    for (int x = 0; x < width; ++x)
      std::memcpy(&row[static_cast<size_t>(x) * channels], src + static_cast<size_t>(x) * 4, channels);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// libjpeg reports errors by jumping back to the setjmp: each call that can
// fail runs in a frame of its own that holds no object with a destructor.
bool JpegCreate(jpeg_compress_struct& c, JpegError& err)
{
  if (setjmp(err.jump))
    return false;
  jpeg_create_compress(&c);
  return true;
}

bool JpegStart(jpeg_compress_struct& c, JpegError& err, unsigned char** buffer, unsigned long* size, int width,
               int height, int quality, bool grayscale)
{
  if (setjmp(err.jump))
    return false;
  jpeg_mem_dest(&c, buffer, size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = grayscale ? 1 : 3;
  c.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  return true;
}

bool JpegWrite(jpeg_compress_struct& c, JpegError& err, JSAMPROW row)
{
  if (setjmp(err.jump))
    return false;
  jpeg_write_scanlines(&c, &row, 1);
  return true;
}

bool JpegFinish(jpeg_compress_struct& c, JpegError& err)
{
  if (setjmp(err.jump))
    return false;
  jpeg_finish_compress(&c);
  return true;
}

}  // namespace

bool EncodeJpeg(const uint8_t* rgba, int width, int height, int quality, bool grayscale, std::vector<uint8_t>& out)
{
  out.clear();
  jpeg_compress_struct c{};
  JpegError err{};
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  if (!JpegCreate(c, err))
    return false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  struct Destroy {
    jpeg_compress_struct& c;
    unsigned char*& buffer;
    ~Destroy()
    {
      jpeg_destroy_compress(&c);
      free(buffer);
    }
  } destroy{c, buffer};
  if (!JpegStart(c, err, &buffer, &size, width, height, quality, grayscale))
    return false;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    const uint8_t* src = rgba + static_cast<size_t>(c.next_scanline) * width * 4;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = src + static_cast<size_t>(x) * 4;
      if (grayscale)
        row[x] = static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
      else
        std::memcpy(&row[static_cast<size_t>(x) * 3], p, 3);
    }
    if (!JpegWrite(c, err, row.data()))
      return false;
  }
  if (!JpegFinish(c, err))
    return false;
  out.assign(buffer, buffer + size);
  return true;
}

}  // namespace vcl::detail
