// Image files: BMP (read and write, here), PNG and GIF (through Qt), JPEG
// (through libjpeg); bitmaps from module resources and files.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <jpeglib.h>
#include <setjmp.h>
#include <zlib.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gdi_internal.h"
#include "sheet_encoding.h"
#include "standin/jpeg_encoder.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/rsrc.h"

namespace win::gdi {

namespace {

// Turns image files held in memory into DIB bitmap handles and writes surfaces back out as BMP,
// JPEG or PNG. Loading from a path or a resource ends in LoadImageMemory, which picks a decoder by
// the leading bytes, or, for a bare DIB resource, in DecodeBmp directly. A decoder fills a local
// Surface, and FromSurface copies that into a registered bitmap. Saving goes the other way through
// SaveSurface, which encodes first and opens the target file only once there is something to
// write. The public functions report failure as a null handle or FALSE.
uint32_t Le32(const BYTE* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<BYTE>& out, uint32_t v)
{
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(std::vector<BYTE>& out, uint32_t v)
{
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Copies row by row into a new top-down DIB section, so the result does not depend on the row
// order of the surface a decoder filled. The caller owns the returned handle.
HBITMAP FromSurface(Surface&& surface)
{
  auto bitmap = MakeBitmap(surface.width, surface.height, true, false);
  for (int y = 0; y < surface.height; ++y)
    std::copy_n(surface.Row(y), surface.width, bitmap->surface.Row(y));
  return static_cast<HBITMAP>(AddObject(bitmap));
}

// A packed DIB (header, colour table, pixels), with or without the file header.
// Walks the chunks of a PNG file up to IEND, checking lengths and CRCs, so
// that cut or damaged files are refused before the decoder sees them.
bool PngIsWhole(const BYTE* data, size_t size)
{
  static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, signature, 8) != 0)
    return false;
  size_t at = 8;
  // Twelve bytes are the length, type and CRC of a chunk without data. The position never passes
  // size, because each length is checked before it is added, so the unsigned subtraction cannot
  // wrap.
  while (size - at >= 12) {
    uint32_t length = (static_cast<uint32_t>(data[at]) << 24) | (static_cast<uint32_t>(data[at + 1]) << 16) |
                      (static_cast<uint32_t>(data[at + 2]) << 8) | data[at + 3];
    // Compared by subtraction, since at + 12 + length could overflow where size_t is 32 bits wide.
    if (length > size - at - 12)
      return false;
    const BYTE* type = data + at + 4;
    uint32_t stored = (static_cast<uint32_t>(type[length + 4]) << 24) |
                      (static_cast<uint32_t>(type[length + 5]) << 16) | (static_cast<uint32_t>(type[length + 6]) << 8) |
                      type[length + 7];
    // The CRC covers the four type bytes and the data but not the length field, hence length + 4
    // bytes starting at type.
    if (crc32(crc32(0L, Z_NULL, 0), type, length + 4) != stored)
      return false;
    // Bytes after IEND are ignored. Running out of chunks before reaching it makes the file count
    // as cut.
    if (std::memcmp(type, "IEND", 4) == 0)
      return true;
    at += 12 + length;
  }
  return false;
}

// Accepts a whole BMP file or a packed DIB that starts directly with its info header; offset is 14
// or 0 accordingly, and the later positions build on it.
HBITMAP DecodeBmp(const BYTE* data, size_t size)
{
  size_t offset = 0, pixels = 0;
  if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
    pixels = Le32(data + 10);
    offset = 14;
  }
  if (size < offset + sizeof(BITMAPINFOHEADER))
    return nullptr;
  BITMAPINFOHEADER h;
  // Copied out rather than cast in place, because the header may sit at an unaligned address, such
  // as byte 14 of the file.
  std::memcpy(&h, data + offset, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size - offset)
    return nullptr;
  // A zero biClrUsed stands for the full palette of the depth: 4 bits per pixel give 16 colours,
  // or 64 bytes of table. The limit of 256 below matches the room reserved in info.
  size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  if (colors > 256)
    return nullptr;
  // With BI_BITFIELDS three 4-byte channel masks stand where the colour table would be.
  size_t table = h.biCompression == BI_BITFIELDS ? 12 : colors * 4;
  // A copy with the header and the whole table, so that decoding never
  // reads past what the file holds.
  if (size < offset + h.biSize + table)
    return nullptr;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
  std::memcpy(info.data(), &h, sizeof h);
  // A longer header is cut down to the basic 40 bytes and its size field corrected, so that the
  // table copied next lies where a reader of biSize looks for it. Palette entries the file does
  // not supply stay zero, which is black.
  reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), data + offset + h.biSize, table);
  // The file header's pixel offset wins when it is given; otherwise the pixels follow the table
  // directly. The check below keeps size - start from wrapping.
  size_t start = pixels ? pixels : offset + h.biSize + table;
  if (start > size)
    return nullptr;
  Surface surface;
  if (!DecodeDib(reinterpret_cast<const BITMAPINFO*>(info.data()), data + start, surface, size - start))
    return nullptr;
  // 32-bpp files without alpha are opaque: their fourth byte means nothing.
  return FromSurface(std::move(surface));
}

// The manager has to stay the first member: libjpeg only knows a pointer to it, and OnJpegError
// casts that pointer back to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so this leaves by the jump. The buffer must
// belong to a frame that is still active, which is why each wrapper below calls setjmp anew.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Damaged files are reported by the result, not on the console.
void OnJpegMessage(j_common_ptr) {}

// libjpeg reports errors by jumping back to the setjmp: each call that can
// fail runs in a frame of its own that holds no object with a destructor,
// so the jump skips no C++ clean-up and changes no local after setjmp.
bool JpegCreateDecompress(jpeg_decompress_struct& info, JpegError& error)
{
  if (setjmp(error.jump))
    return false;
  jpeg_create_decompress(&info);
  return true;
}

bool JpegStartDecompress(jpeg_decompress_struct& info, JpegError& error, const BYTE* data, size_t size)
{
  if (setjmp(error.jump))
    return false;
  // The source manager reads from the caller's memory without copying it, so data must stay valid
  // until decompression ends.
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Must be set after the header is read, which picks a default, and before decompression starts.
  // DecodeJpeg counts on the three bytes per pixel this gives.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  return true;
}

bool JpegReadLine(jpeg_decompress_struct& info, JpegError& error, JSAMPROW row)
{
  if (setjmp(error.jump))
    return false;
  jpeg_read_scanlines(&info, &row, 1);
  return true;
}

bool JpegFinishDecompress(jpeg_decompress_struct& info, JpegError& error)
{
  if (setjmp(error.jump))
    return false;
  jpeg_finish_decompress(&info);
  return true;
}

HBITMAP DecodeJpeg(const BYTE* data, size_t size)
{
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = OnJpegError;
  error.mgr.output_message = OnJpegMessage;
  if (!JpegCreateDecompress(info, error))
    return nullptr;
  // Declared only after creation succeeded, so that each later return, including the error ones,
  // releases libjpeg's memory through the destructor.
  struct Destroy {
    jpeg_decompress_struct& info;
    ~Destroy() { jpeg_destroy_decompress(&info); }
  } destroy{info};
  if (!JpegStartDecompress(info, error, data, size))
    return nullptr;
  // Checked before the surface is allocated, so that a header claiming a huge picture does not
  // reserve memory for it.
  if (info.output_width > 32767 || info.output_height > 32767)
    return nullptr;
  Surface surface;
  surface.Allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height), false);
  std::vector<BYTE> line(static_cast<size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline while it reads, which also ends the loop, so the row number
    // has to be taken before the call.
    int y = static_cast<int>(info.output_scanline);
    if (!JpegReadLine(info, error, line.data()))
      return nullptr;
    uint32_t* out = surface.Row(y);
    for (int x = 0; x < surface.width; ++x)
      out[x] =
          (static_cast<uint32_t>(line[x * 3]) << 16) | (static_cast<uint32_t>(line[x * 3 + 1]) << 8) | line[x * 3 + 2];
  }
  if (!JpegFinishDecompress(info, error))
    return nullptr;
  return FromSurface(std::move(surface));
}

// The encoder asks for rows through the callback. All rows share one line buffer, so a returned
// pointer holds its row only until the next call.
bool EncodeJpeg(const Surface& s, int quality, std::vector<BYTE>& out)
{
  std::vector<BYTE> line(static_cast<size_t>(s.width) * 3);
  return jpeg::EncodeJpeg(
      s.width, s.height, jpeg::JpegRows::Rgb, quality,
      [&](int y) {
        const uint32_t* row = s.Row(y);
        for (int x = 0; x < s.width; ++x) {
          line[x * 3] = static_cast<BYTE>(row[x] >> 16);
          line[x * 3 + 1] = static_cast<BYTE>(row[x] >> 8);
          line[x * 3 + 2] = static_cast<BYTE>(row[x]);
        }
        return line.data();
      },
      out);
}

std::vector<BYTE> EncodeBmp(const Surface& s)
{
  std::vector<BYTE> out;
  uint32_t stride = static_cast<uint32_t>(s.width) * 3u;
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  // With two rows the image is 32 bytes and the file 86, of which 54 are the 14-byte file header
  // and the 40-byte info header.
  stride = (stride + 3u) & ~3u;
  uint32_t image = stride * static_cast<uint32_t>(s.height);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + image);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(s.width));
  Put32(out, static_cast<uint32_t>(s.height));  // bottom-up rows
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, BI_RGB);
  Put32(out, image);
  Put32(out, 3780);  // 96 dpi in pixels per metre
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  // The positive height written above promises the bottom row first, so the rows are walked
  // backwards. Each pixel goes out as blue, green, red, and its top byte is dropped.
  for (int y = s.height - 1; y >= 0; --y) {
    const uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      out.push_back(static_cast<BYTE>(row[x]));
      out.push_back(static_cast<BYTE>(row[x] >> 8));
      out.push_back(static_cast<BYTE>(row[x] >> 16));
    }
    for (uint32_t pad = static_cast<uint32_t>(s.width) * 3u; pad < stride; ++pad)
      out.push_back(0);
  }
  return out;
}

// An empty file counts as read; LoadImageMemory then refuses it for being shorter than four bytes.
bool ReadHostFile(const std::filesystem::path& path, std::vector<BYTE>& out)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteHostFile(const std::filesystem::path& path, const std::vector<BYTE>& data)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

BOOL SaveSurface(const Surface& s, const std::filesystem::path& path, ImageFormat format, int quality)
{
  std::vector<BYTE> data;
  switch (format) {
  case ImageFormat::Bmp:
    data = EncodeBmp(s);
    break;
  case ImageFormat::Jpeg:
    if (!EncodeJpeg(s, quality, data)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    break;
  case ImageFormat::Png: {
    // Top-down pixels go out as the printed sheets do: rows filtered and
    // compressed at the fastest level in bands, written straight to the
    // file, without a copy of the picture on the way.
    EncodedSheet sheet;
    // EncodeSheet receives the bare pixel pointer and no row order, so bottom-up surfaces go
    // through Qt instead, where ToImage fetches each row by its index.
    if (!s.bottomUp && s.width > 0 && s.height > 0) {
      if (!EncodeSheet(s.bits, s.width, s.height, sheet)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      if (!WriteSheetPng(path.string(), sheet)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
      }
      return TRUE;
    }
    EnsureQt();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Without alpha: the top byte is forced to opaque, so pixels whose fourth byte is zero do not
    // come out transparent.
    QImage image = s.ToImage(false);
    if (!image.save(&buffer, "PNG")) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    data.assign(bytes.begin(), bytes.end());
    break;
  }
  default:
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!WriteHostFile(path, data)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HBITMAP LoadImageMemory(const void* data, size_t size)
{
  const auto* bytes = static_cast<const BYTE*>(data);
  // Four bytes are enough for the signature tests below, which look at up to three of them.
  if (!bytes || size < 4) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HBITMAP result = nullptr;
  if (bytes[0] == 'B' && bytes[1] == 'M') {
    result = DecodeBmp(bytes, size);
  } else if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
    result = DecodeJpeg(bytes, size);
  } else if ((bytes[0] == 0x89 && bytes[1] == 'P' && PngIsWhole(bytes, size)) ||
             (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')) {
    EnsureQt();
    QImage image;
    if (image.loadFromData(bytes, static_cast<int>(size)) && image.width() <= 32767 && image.height() <= 32767) {
      Surface surface;
      // The size must be set first, because FromImage fills the surface it finds and does not
      // resize it.
      surface.Allocate(image.width(), image.height(), false);
      surface.FromImage(image);
      result = FromSurface(std::move(surface));
    }
  }
  // A signature that matched nothing and a decoder that failed end in the same error code.
  if (!result)
    SetLastError(ERROR_INVALID_DATA);
  return result;
}

HBITMAP LoadImageFromHost(const char* hostPath)
{
  std::vector<BYTE> data;
  if (!hostPath || !ReadHostFile(hostPath, data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return LoadImageMemory(data.data(), data.size());
}

HBITMAP LoadImageFile(LPCWSTR windowsPath)
{
  if (!windowsPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<BYTE> data;
  if (!ReadHostFile(ToHostPath(windowsPath), data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return LoadImageMemory(data.data(), data.size());
}

BOOL SaveBitmapToHost(HBITMAP bitmap, const char* hostPath, ImageFormat format, int quality)
{
  auto b = Find<Bitmap>(bitmap, Kind::Bitmap);
  if (!b || !hostPath) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return SaveSurface(b->surface, hostPath, format, quality);
}

BOOL SaveBitmapFile(HBITMAP bitmap, LPCWSTR windowsPath, ImageFormat format, int quality)
{
  auto b = Find<Bitmap>(bitmap, Kind::Bitmap);
  if (!b || !windowsPath) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return SaveSurface(b->surface, ToHostPath(windowsPath), format, quality);
}

BOOL SaveDCToHost(HDC hdc, const char* hostPath)
{
  auto dc = FindDc(hdc);
  // Target runs any pending preparation of the DC before giving out its surface, so the saved
  // picture includes that work.
  Surface* s = dc ? dc->Target() : nullptr;
  if (!s || !hostPath) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return SaveSurface(*s, hostPath, ImageFormat::Png, 0);
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName)
{
  HRSRC info = FindResourceW(hInstance, lpBitmapName, RT_BITMAP);
  if (!info)
    return nullptr;
  HGLOBAL data = LoadResource(hInstance, info);
  const void* bytes = LockResource(data);
  DWORD size = SizeofResource(hInstance, info);
  if (!bytes || size == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Resources hold the file as given, or a packed DIB without file header.
  const auto* b = static_cast<const BYTE*>(bytes);
  // Bytes without a BMP or PNG signature are taken as a packed DIB. They must go to DecodeBmp
  // directly, as LoadImageMemory would not recognise data that begins with an info header.
  if (size >= 2 && !(b[0] == 'B' && b[1] == 'M') && !(b[0] == 0x89 && b[1] == 'P')) {
    HBITMAP h = DecodeBmp(b, size);
    if (!h)
      SetLastError(ERROR_INVALID_DATA);
    return h;
  }
  return LoadImageMemory(bytes, size);
}

// The two size arguments are unnamed and unused: the bitmap keeps the size it is stored with. With
// LR_LOADFROMFILE the name is a Windows path, otherwise a resource name.
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int, int, UINT fuLoad)
{
  if (type != IMAGE_BITMAP) {  // icons and cursors come from the window system
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (fuLoad & LR_LOADFROMFILE)
    return LoadImageFile(name);
  return LoadBitmapW(hInst, name);
}

}  // extern "C"
