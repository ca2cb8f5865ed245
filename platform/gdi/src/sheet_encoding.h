// A printed sheet compressed once, for both of the job's files: the rows as
// PNG rows (each behind its filter byte, "up": a row like the one above is
// all zeros, as a page stretched from a coarser one mostly is) in one zlib
// stream. The PNG file carries the stream as its image data and the PDF as
// the page's picture with the matching predictor, so the PDF holds exactly
// the printed pixels. The rows are compressed in bands, one per core, each
// band a stretch of the one stream; runs of rows like the one above go in
// as blocks compressed once per sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace win::gdi {

class RepeatedRuns;

struct EncodedSheet {
  int width = 0;
  int height = 0;
  // The zlib stream in pieces, in order: their concatenation is the stream.
  std::vector<std::vector<uint8_t>> pieces;
};

// The sheet of pixels 0x??RRGGBB (top-down rows, the top byte ignored);
// false when zlib fails.
bool EncodeSheet(const uint32_t* pixels, int width, int height, EncodedSheet& sheet);

// The sheet as an 8-bit RGB PNG file.
bool WriteSheetPng(const std::string& path, const EncodedSheet& sheet);

// The rows a stretch is best made of.
int SheetBandRows();

// An 8-bit RGB PNG file of a sheet written a stretch of rows at a time, for
// sheets not held whole: the rows of each stretch are compressed as above
// and written before the next comes. A file that does not get all its rows
// is removed.
class SheetPngFile {
public:
  SheetPngFile();
  ~SheetPngFile();
  SheetPngFile(const SheetPngFile&) = delete;
  SheetPngFile& operator=(const SheetPngFile&) = delete;

  bool Open(const std::string& path, int width, int height);
  // The next count rows from the top: the first at top, each next one
  // stride pixels on (negative for bottom-up rows). False when they are
  // more than the rows left or the file cannot be written.
  bool Append(const uint32_t* top, ptrdiff_t stride, int count);
  // False (and no file) unless every row was written.
  bool Close();
  int RowsLeft() const { return height_ - done_; }

private:
  void Discard();

  FILE* file_ = nullptr;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  int done_ = 0;  // rows written
  unsigned long adler_ = 1;
  std::vector<uint32_t> above_;  // the last row written
  std::unique_ptr<const RepeatedRuns> runs_;
  bool ok_ = false;
};

}  // namespace win::gdi
