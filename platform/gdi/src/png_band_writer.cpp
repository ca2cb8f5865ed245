/*
 * Writes one PNG image as a series of bands, each taken from the first rows of a GDI bitmap. Open
 * fixes the size and must succeed before Append adds the bands in order; Close finishes the file.
 * Failures come back as FALSE with a last error set.
 */
#include "standin/PngBandWriter.h"

#include "gdi_internal.h"
#include "sheet_encoding.h"
#include "win/error.h"

namespace win::gdi {

struct PngBandWriter::File {
  SheetPngFile png;
  int width = 0;
};

PngBandWriter::PngBandWriter() : file_(std::make_unique<File>()) {}

PngBandWriter::~PngBandWriter() = default;

BOOL PngBandWriter::Open(const char* hostPath, int width, int height)
{
  if (!hostPath || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file_->png.Open(hostPath, width, height)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  file_->width = width;
  return TRUE;
}

BOOL PngBandWriter::Append(HBITMAP bitmap, int rows)
{
  auto b = Find<Bitmap>(bitmap, Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const Surface& s = b->surface;
  // A band may use fewer rows than its bitmap holds, so the last can be short: 1000 rows in bands
  // of 300 end with one of 100.
  if (s.width != file_->width || rows <= 0 || rows > s.height || rows > file_->png.RowsLeft()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The step to the next row, in pixels rather than bytes; a bottom-up surface 800 wide gives
  // -800.
  const ptrdiff_t stride = s.bottomUp ? -static_cast<ptrdiff_t>(s.width) : s.width;
  if (!file_->png.Append(s.Row(0), stride, rows)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

BOOL PngBandWriter::Close()
{
  if (!file_->png.Close()) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

int PngBandWriter::BandRows() { return SheetBandRows(); }

}  // namespace win::gdi
