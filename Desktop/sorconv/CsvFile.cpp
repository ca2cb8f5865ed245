#include "CsvFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "CsvFormatters.h"

namespace {

// The caller's fixed buffer: what does not fit is cut and every later
// write dropped; it never grows.
class FixedOutput {
public:
  FixedOutput(char* out, int32_t size) : out_(out), room_(static_cast<size_t>(size)) {}
  void Write(const char* data, size_t n)
  {
    const size_t taken = n < room_ - used_ ? n : room_ - used_;
    // An empty cell of a table that holds no bytes has no data pointer.
    if (taken > 0)
      std::memcpy(out_ + used_, data, taken);
    used_ += taken;
    failed_ = failed_ || taken < n;
  }
  void Put(char c) { Write(&c, 1); }
  bool Failed() const { return failed_; }
  size_t Written() const { return used_; }

private:
  char* out_;
  size_t room_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Each cell of each row in turn, with "," between neighbours and "\n" after
// every row.
template <typename Output>
void WriteRows(const char* bytes, const std::vector<uint32_t>& cellEnds, const std::vector<uint32_t>& rowEnds,
               Output& output)
{
  size_t cell = 0;
  uint32_t start = 0;
  for (const uint32_t rowEnd : rowEnds) {
    const size_t first = cell;
    for (; cell < rowEnd; ++cell) {
      if (cell > first)
        output.Put(',');
      output.Write(bytes + start, cellEnds[cell] - start);
      start = cellEnds[cell];
    }
    output.Put('\n');
  }
}

class StreamOutput {
public:
  explicit StreamOutput(std::ostream& stream) : stream_(stream) {}
  void Write(const char* data, size_t n) { stream_.write(data, static_cast<std::streamsize>(n)); }
  void Put(char c) { stream_.put(c); }

private:
  std::ostream& stream_;
};

}  // namespace

char* CsvFile::Room(size_t n)
{
  // Cells end at 32-bit offsets.
  if (n > std::numeric_limits<uint32_t>::max() - size_)
    throw std::length_error("table text too long");
  if (capacity_ - size_ < n) {
    const size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (size_ > 0)
      std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }
  return bytes_.get() + size_;
}

void CsvFile::EndCell(size_t length)
{
  size_ += length;
  cellEnds_.push_back(static_cast<uint32_t>(size_));
}

void CsvFile::AddCell(std::string_view cell)
{
  char* room = Room(cell.size());
  if (!cell.empty())
    std::memcpy(room, cell.data(), cell.size());
  EndCell(cell.size());
}

void CsvFile::EndRow() { rowEnds_.push_back(static_cast<uint32_t>(cellEnds_.size())); }

void CsvFile::AddRow(const Row& cells)
{
  for (const std::string& cell : cells)
    AddCell(cell);
  EndRow();
}

void CsvFile::AddPair(std::string_view first, std::string_view second)
{
  AddCell(first);
  AddCell(second);
  EndRow();
}

void CsvFile::AddEmptyRow() { EndRow(); }

void CsvFile::AddFixedPair(double first, int firstPrecision, std::string_view second)
{
  EndCell(FixedText(first, firstPrecision, Room(FixedTextRoom)));
  AddCell(second);
  EndRow();
}

void CsvFile::Reserve(size_t n, size_t cellBytes)
{
  // And the room a last number asks for.
  Room(2 * n * cellBytes + 2 * FixedTextRoom);
  cellEnds_.reserve(cellEnds_.size() + 2 * n);
  rowEnds_.reserve(rowEnds_.size() + n);
}

int32_t CsvFile::GetTextSize() const
{
  // Every cell's bytes, a "," after each cell but a row's last, a "\n" per row.
  int64_t size = static_cast<int64_t>(size_);
  uint32_t cells = 0;
  for (const uint32_t rowEnd : rowEnds_) {
    if (rowEnd > cells)
      size += rowEnd - cells - 1;
    cells = rowEnd;
    size += 1;
  }
  return static_cast<int32_t>(size);
}

void CsvFile::WriteText(std::ostream& stream) const
{
  StreamOutput output(stream);
  WriteRows(bytes_.get(), cellEnds_, rowEnds_, output);
}

int32_t CsvFile::CopyText(char* out, int32_t outSize) const
{
  if (out == nullptr)
    return GetTextSize();
  if (outSize < 1)
    return -1;
  FixedOutput output(out, outSize);
  WriteRows(bytes_.get(), cellEnds_, rowEnds_, output);
  if (output.Failed())
    return -1;
  return static_cast<int32_t>(output.Written());
}
