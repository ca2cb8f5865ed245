// A PNG file written from the top a band of rows at a time out of a bitmap
// that holds only the band: for pictures too large to hold twice (a page
// at printer resolution copied out of the bitmap that keeps it). The rows
// are compressed as printed sheets are.
#pragma once

#include <memory>

#include "win/gdi.h"

namespace win::gdi {

class PngBandWriter {
public:
  PngBandWriter();
  // A file that did not get all its rows is removed.
  ~PngBandWriter();
  PngBandWriter(const PngBandWriter&) = delete;
  PngBandWriter& operator=(const PngBandWriter&) = delete;

  // A picture of width x height pixels at hostPath. FALSE with the last
  // error (ERROR_INVALID_PARAMETER, ERROR_PATH_NOT_FOUND).
  BOOL Open(const char* hostPath, int width, int height);
  // The rows 0 to rows - 1 of bitmap (of the picture's width) are the
  // picture's next rows. FALSE with the last error for a bitmap of another
  // width or fewer rows, more rows than are left, or a failed write.
  BOOL Append(HBITMAP bitmap, int rows);
  // FALSE (and no file) unless every row was written.
  BOOL Close();

  // The rows a band is best made of: a few megabytes of a page at
  // printer resolution, compressed while they are still in the cache.
  static int BandRows();

private:
  struct File;
  std::unique_ptr<File> file_;
};

}  // namespace win::gdi
