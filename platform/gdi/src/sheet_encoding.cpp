#include "sheet_encoding.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>

namespace win::gdi {

namespace {

// Bands below this many rows are not worth a thread.
constexpr int MinBandRows = 256;
constexpr int MaxBands = 8;

// The cores this process may run on (not those of the machine).
int Cores()
{
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return 1;
  return std::max(1, CPU_COUNT(&set));
}

// The rows of a picture: the first at top, the next stride pixels on
// (negative for a bottom-up bitmap).
struct Rows {
  const uint32_t* top;
  ptrdiff_t stride;
  int width;
  const uint32_t* Row(int y) const { return top + static_cast<ptrdiff_t>(y) * stride; }
};

// A row as PNG "up" filtered RGB bytes behind the filter byte 2; above is
// null for the picture's first row.
void FilterRow(const uint32_t* row, const uint32_t* above, int width, uint8_t* out)
{
  out[0] = 2;
  uint8_t* rgb = out + 1;
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    const uint32_t q = above ? above[x] : 0;
    rgb[0] = static_cast<uint8_t>((p >> 16) - (q >> 16));
    rgb[1] = static_cast<uint8_t>((p >> 8) - (q >> 8));
    rgb[2] = static_cast<uint8_t>(p - q);
    rgb += 3;
  }
}

// A row like the one above: the filter byte and zeros, and its checksum
// without a walk over them.
bool RepeatsRowAbove(const uint32_t* row, const uint32_t* above, int width)
{
  return above && std::memcmp(row, above, static_cast<size_t>(width) * sizeof *row) == 0;
}

uLong Adler32OfRepeatedRow(uLong adler, size_t zeros)
{
  constexpr uint64_t Base = 65521;
  const uint64_t a = ((adler & 0xFFFF) + 2) % Base;
  const uint64_t b = ((adler >> 16) + a + (zeros % Base) * a) % Base;
  return static_cast<uLong>((b << 16) | a);
}

// A raw deflate stream at the fastest level (a sheet is mostly white),
// its output appended to a buffer.
class Deflater {
public:
  Deflater() { ok_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK; }
  ~Deflater()
  {
    if (ok_)
      deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool Put(const uint8_t* data, size_t size, int flush, std::vector<uint8_t>& out)
  {
    if (!ok_)
      return false;
    z_.next_in = const_cast<uint8_t*>(data);
    z_.avail_in = static_cast<uInt>(size);
    do {
      z_.next_out = chunk_.data();
      z_.avail_out = static_cast<uInt>(chunk_.size());
      if (deflate(&z_, flush) == Z_STREAM_ERROR)
        return false;
      out.insert(out.end(), chunk_.data(), chunk_.data() + (chunk_.size() - z_.avail_out));
    } while (z_.avail_out == 0);
    return true;
  }

private:
  z_stream z_{};
  bool ok_ = false;
  std::vector<uint8_t> chunk_ = std::vector<uint8_t>(1 << 16);
};

}  // namespace

// A page is mostly runs of rows like the one above, and zlib spends nearly
// all its time on their zeros. A run of such rows is compressed once per
// sheet, at a few lengths, into blocks that refer to nothing before them
// and end on a byte boundary; a run in the sheet is then those bytes, put
// into the stream after a full flush (which ends zlib's block and makes it
// forget what came before, so nothing after refers across them).
class RepeatedRuns {
public:
  static constexpr int Lengths[] = {64, 16, 4};

  explicit RepeatedRuns(size_t rowBytes) : rowBytes_(rowBytes)
  {
    std::vector<uint8_t> row(rowBytes, 0);
    row[0] = 2;
    for (size_t i = 0; i < std::size(Lengths); ++i) {
      Deflater z;
      for (int r = 0; r < Lengths[i] && ok_; ++r)
        ok_ = z.Put(row.data(), row.size(), Z_NO_FLUSH, deflated_[i]);
      ok_ = ok_ && z.Put(nullptr, 0, Z_FULL_FLUSH, deflated_[i]);
    }
  }

  bool Ok() const { return ok_; }
  size_t RowBytes() const { return rowBytes_; }
  // Appends as much of a run of rows as the lengths make up; the rows
  // left (fewer than the shortest length).
  int Put(int rows, std::vector<uint8_t>& out) const
  {
    for (size_t i = 0; i < std::size(Lengths); ++i)
      for (; rows >= Lengths[i]; rows -= Lengths[i])
        out.insert(out.end(), deflated_[i].begin(), deflated_[i].end());
    return rows;
  }

private:
  size_t rowBytes_;
  bool ok_ = true;
  std::vector<uint8_t> deflated_[std::size(Lengths)];
};

namespace {

struct Band {
  std::vector<uint8_t> deflated;
  uLong adler = 1;
  z_off_t length = 0;  // bytes before compression
  bool ok = false;
};

// Rows [first, end) as raw deflate data below the row above (null: none);
// the band that ends the picture ends the stream, the others end on a byte
// boundary so that the next continues it.
Band CompressBand(const Rows& rows, int first, int end, const uint32_t* above, bool last, const RepeatedRuns& runs)
{
  Band band;
  Deflater z;
  const size_t rowBytes = runs.RowBytes();
  std::vector<uint8_t> row(rowBytes);
  std::vector<uint8_t> repeated(rowBytes, 0);
  repeated[0] = 2;
  bool ok = runs.Ok();
  for (int y = first; y < end && ok;) {
    const uint32_t* over = y > first ? rows.Row(y - 1) : above;
    if (!RepeatsRowAbove(rows.Row(y), over, rows.width)) {
      FilterRow(rows.Row(y), over, rows.width, row.data());
      band.adler = adler32(band.adler, row.data(), static_cast<uInt>(rowBytes));
      band.length += static_cast<z_off_t>(rowBytes);
      ok = z.Put(row.data(), rowBytes, Z_NO_FLUSH, band.deflated);
      ++y;
      continue;
    }
    int run = 1;
    while (y + run < end && RepeatsRowAbove(rows.Row(y + run), rows.Row(y + run - 1), rows.width))
      ++run;
    for (int r = 0; r < run; ++r)
      band.adler = Adler32OfRepeatedRow(band.adler, rowBytes - 1);
    band.length += static_cast<z_off_t>(rowBytes) * run;
    int left = run;
    if (run >= RepeatedRuns::Lengths[std::size(RepeatedRuns::Lengths) - 1]) {
      ok = z.Put(nullptr, 0, Z_FULL_FLUSH, band.deflated);
      left = runs.Put(run, band.deflated);
    }
    for (; ok && left > 0; --left)
      ok = z.Put(repeated.data(), rowBytes, Z_NO_FLUSH, band.deflated);
    y += run;
  }
  ok = ok && z.Put(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH, band.deflated);
  band.ok = ok;
  return band;
}

// A row's bytes in the stream: the filter byte and red, green, blue.
size_t RowBytes(int width) { return 1 + 3 * static_cast<size_t>(width); }

int BandsFor(int rows) { return std::clamp(std::min(Cores(), rows / MinBandRows), 1, MaxBands); }

// Rows [0, count) continuing the stream below the row above (null at the
// picture's top), in bands on the cores: their pieces appended to pieces,
// the checksum carried on in adler. last: these rows end the picture.
bool DeflateRows(const Rows& rows, int count, const uint32_t* above, bool last, const RepeatedRuns& runs,
                 std::vector<std::vector<uint8_t>>& pieces, uLong& adler)
{
  const int bands = BandsFor(count);
  std::vector<std::future<Band>> work;
  for (int b = 0; b < bands; ++b) {
    const int first = static_cast<int>(static_cast<int64_t>(count) * b / bands);
    const int end = static_cast<int>(static_cast<int64_t>(count) * (b + 1) / bands);
    const uint32_t* over = first > 0 ? rows.Row(first - 1) : above;
    const bool ends = last && b + 1 == bands;
    work.push_back(std::async(b == 0 ? std::launch::deferred : std::launch::async,
                              [=, &runs] { return CompressBand(rows, first, end, over, ends, runs); }));
  }
  bool ok = true;
  for (auto& w : work) {
    Band band = w.get();
    ok = ok && band.ok;
    adler = adler32_combine(adler, band.adler, band.length);
    pieces.push_back(std::move(band.deflated));
  }
  return ok;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

// The zlib header: deflate, 32k window, fastest level (check bits: 0x7801
// is a multiple of 31).
std::vector<uint8_t> ZlibHeader() { return {0x78, 0x01}; }

std::vector<uint8_t> ZlibTrailer(uLong adler)
{
  std::vector<uint8_t> trailer;
  PutU32(trailer, static_cast<uint32_t>(adler));
  return trailer;
}

}  // namespace

// One band's worth: a stretch this high is compressed on the caller's
// thread. Stretches of a band per core cost more in memory and page faults
// than the cores win back, since runs of like rows hardly reach zlib.
int SheetBandRows() { return MinBandRows; }

bool EncodeSheet(const uint32_t* pixels, int width, int height, EncodedSheet& sheet)
{
  sheet = EncodedSheet{};
  sheet.width = width;
  sheet.height = height;
  if (width <= 0 || height <= 0)
    return false;
  sheet.pieces.push_back(ZlibHeader());
  uLong adler = 1;
  const RepeatedRuns runs(RowBytes(width));
  const bool ok = DeflateRows(Rows{pixels, width, width}, height, nullptr, true, runs, sheet.pieces, adler);
  sheet.pieces.push_back(ZlibTrailer(adler));
  return ok;
}

namespace {

bool WriteChunk(FILE* file, const char type[4], const std::vector<const std::vector<uint8_t>*>& parts)
{
  size_t size = 0;
  for (const auto* part : parts)
    size += part->size();
  if (size > 0x7FFFFFFFu)
    return false;
  std::vector<uint8_t> head;
  PutU32(head, static_cast<uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  for (const auto* part : parts)
    crc = crc32_z(crc, part->data(), part->size());
  std::vector<uint8_t> tail;
  PutU32(tail, static_cast<uint32_t>(crc));
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  for (const auto* part : parts)
    ok = ok && std::fwrite(part->data(), 1, part->size(), file) == part->size();
  return ok && std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
}

}  // namespace

namespace {

bool WritePngHead(FILE* file, int width, int height)
{
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool ok = std::fwrite(Signature, 1, sizeof Signature, file) == sizeof Signature;
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  // 8 bits, RGB, deflate, adaptive filtering, not interlaced.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  return ok && WriteChunk(file, "IHDR", {&header});
}

// One image-data chunk per piece of the stream.
bool WritePieces(FILE* file, const std::vector<std::vector<uint8_t>>& pieces)
{
  bool ok = true;
  for (const auto& piece : pieces)
    if (!piece.empty())
      ok = ok && WriteChunk(file, "IDAT", {&piece});
  return ok;
}

}  // namespace

bool WriteSheetPng(const std::string& path, const EncodedSheet& sheet)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool ok = WritePngHead(file, sheet.width, sheet.height);
  ok = ok && WritePieces(file, sheet.pieces);
  ok = ok && WriteChunk(file, "IEND", {});
  return std::fclose(file) == 0 && ok;
}

SheetPngFile::SheetPngFile() = default;

SheetPngFile::~SheetPngFile()
{
  if (file_)
    Discard();
}

bool SheetPngFile::Open(const std::string& path, int width, int height)
{
  if (file_)
    Discard();
  if (width <= 0 || height <= 0)
    return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_)
    return false;
  path_ = path;
  width_ = width;
  height_ = height;
  done_ = 0;
  adler_ = 1;
  above_.clear();
  runs_ = std::make_unique<RepeatedRuns>(RowBytes(width));
  ok_ = WritePngHead(file_, width, height) && WritePieces(file_, {ZlibHeader()});
  return ok_;
}

bool SheetPngFile::Append(const uint32_t* top, ptrdiff_t stride, int count)
{
  if (!file_ || !ok_ || count <= 0 || count > height_ - done_)
    return false;
  const Rows rows{top, stride, width_};
  std::vector<std::vector<uint8_t>> pieces;
  done_ += count;
  ok_ = DeflateRows(rows, count, above_.empty() ? nullptr : above_.data(), done_ == height_, *runs_, pieces, adler_) &&
        WritePieces(file_, pieces);
  // The next rows are filtered against the last of these.
  const uint32_t* last = rows.Row(count - 1);
  above_.assign(last, last + width_);
  return ok_;
}

bool SheetPngFile::Close()
{
  if (!file_)
    return false;
  if (!ok_ || done_ != height_) {
    Discard();
    return false;
  }
  bool ok = WritePieces(file_, {ZlibTrailer(adler_)}) && WriteChunk(file_, "IEND", {});
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok)
    std::remove(path_.c_str());
  return ok;
}

void SheetPngFile::Discard()
{
  std::fclose(file_);
  file_ = nullptr;
  std::remove(path_.c_str());
}

}  // namespace win::gdi
