#include "CsvFile.h"

#include <streambuf>
#include <utility>

namespace {

// A stream buffer over a caller's fixed buffer: what does not fit is cut
// and the stream fails; it never grows.
class FixedBuffer : public std::streambuf {
public:
  FixedBuffer(char* out, int32_t size) { setp(out, out + size); }
  int64_t Written() const { return pptr() - pbase(); }
};

}  // namespace

void CsvFile::AddRow(const Row& cells) { rows_.push_back(cells); }

void CsvFile::AddRow(Row&& cells) { rows_.push_back(std::move(cells)); }

void CsvFile::AddPair(const std::string& first, const std::string& second) { AddRow(Row{first, second}); }

void CsvFile::AddEmptyRow() { AddRow(Row{}); }

void CsvFile::Reserve(size_t n) { rows_.reserve(rows_.size() + n); }

int32_t CsvFile::GetTextSize() const
{
  int64_t size = 0;
  for (const Row& row : rows_) {
    for (size_t c = 0; c < row.size(); ++c)
      size += static_cast<int64_t>(row[c].size()) + (c + 1 < row.size() ? 1 : 0);
    size += 1;
  }
  return static_cast<int32_t>(size);
}

void CsvFile::WriteText(std::ostream& stream) const
{
  for (const Row& row : rows_) {
    for (size_t c = 0; c < row.size(); ++c) {
      stream.write(row[c].data(), static_cast<std::streamsize>(row[c].size()));
      if (c + 1 < row.size())
        stream.put(',');
    }
    stream.put('\n');
  }
}

int32_t CsvFile::CopyText(char* out, int32_t outSize) const
{
  if (out == nullptr)
    return GetTextSize();
  if (outSize < 1)
    return -1;
  FixedBuffer buffer(out, outSize);
  std::ostream stream(&buffer);
  WriteText(stream);
  if (!stream)
    return -1;
  return static_cast<int32_t>(buffer.Written());
}
