// A printed sheet compressed once, for both of the job's files: the rows as
// PNG rows (each behind its filter byte, "up": a row like the one above is
// all zeros, as a page stretched from a coarser one mostly is) in one zlib
// stream. The PNG file carries the stream as its image data and the PDF as
// the page's picture with the matching predictor, so the PDF holds exactly
// the printed pixels. The rows are compressed in bands, one per core, each
// band a stretch of the one stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win::gdi {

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

}  // namespace win::gdi
