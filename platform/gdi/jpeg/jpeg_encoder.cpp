#include "standin/jpeg_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// jpeglib needs stdio's declarations first.
#include <jpeglib.h>
#include <setjmp.h>

namespace jpeg {
namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// libjpeg reports errors by jumping back to the setjmp: each call that can
// fail runs in a frame of its own that holds no object with a destructor,
// and changes nothing the caller reads after the jump.
bool Create(jpeg_compress_struct& info, JpegError& error)
{
  if (setjmp(error.jump))
    return false;
  jpeg_create_compress(&info);
  return true;
}

bool Start(jpeg_compress_struct& info, JpegError& error, unsigned char** buffer, unsigned long* size, int width,
           int height, JpegRows layout, int quality)
{
  if (setjmp(error.jump))
    return false;
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = layout == JpegRows::Gray ? 1 : 3;
  info.in_color_space = layout == JpegRows::Gray ? JCS_GRAYSCALE : layout == JpegRows::Bgr ? JCS_EXT_BGR : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  return true;
}

bool WriteMarker(jpeg_compress_struct& info, JpegError& error, int code, const std::vector<uint8_t>& data)
{
  if (setjmp(error.jump))
    return false;
  jpeg_write_marker(&info, code, data.data(), static_cast<unsigned>(data.size()));
  return true;
}

bool WriteLine(jpeg_compress_struct& info, JpegError& error, JSAMPROW row)
{
  if (setjmp(error.jump))
    return false;
  jpeg_write_scanlines(&info, &row, 1);
  return true;
}

bool Finish(jpeg_compress_struct& info, JpegError& error)
{
  if (setjmp(error.jump))
    return false;
  jpeg_finish_compress(&info);
  return true;
}

// The largest payload of one marker segment.
constexpr size_t kMaxMarkerPayload = 65533;

}  // namespace

bool EncodeJpeg(int width, int height, JpegRows layout, int quality, const JpegRowSource& row,
                std::vector<uint8_t>& out, const std::vector<uint8_t>* app1)
{
  out.clear();
  if (width <= 0 || height <= 0 || !row)
    return false;
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = OnJpegError;
  if (!Create(info, error))
    return false;
  // The memory destination's buffer belongs to the caller once written.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  struct Destroy {
    jpeg_compress_struct& info;
    unsigned char*& buffer;
    ~Destroy()
    {
      jpeg_destroy_compress(&info);
      std::free(buffer);
    }
  } destroy{info, buffer};
  if (!Start(info, error, &buffer, &size, width, height, layout, quality))
    return false;
  if (app1 != nullptr && app1->size() <= kMaxMarkerPayload && !WriteMarker(info, error, JPEG_APP0 + 1, *app1))
    return false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = row(y);
    if (line == nullptr || !WriteLine(info, error, const_cast<JSAMPROW>(line)))
      return false;
  }
  if (!Finish(info, error))
    return false;
  out.assign(buffer, buffer + size);
  return true;
}

}  // namespace jpeg
