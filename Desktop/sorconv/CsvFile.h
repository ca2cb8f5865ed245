// The rows of text cells an export collects before it knows its size, and
// their comma-separated text: cells joined by ",", every row ended by "\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class CsvFile {
public:
  using Row = std::vector<std::string>;

  void AddRow(const Row& cells);
  void AddPair(std::string_view first, std::string_view second);
  void AddEmptyRow();
  // A row of a number as DoubleToText prints it with this precision and no
  // suffix, printed straight into the table, and a text.
  void AddFixedPair(double first, int firstPrecision, std::string_view second);
  // Room for n more rows of two cells of about cellBytes each without
  // moving the table.
  void Reserve(size_t n, size_t cellBytes);

  // Bytes of the text, summed from the cell lengths.
  int32_t GetTextSize() const;
  void WriteText(std::ostream& stream) const;
  // Copies the text into out[0 .. outSize - 1]: the bytes written, or -1
  // when outSize is below 1 or the text does not fit (out then holds its
  // first outSize bytes). A NULL out asks for the size. No NUL is added.
  int32_t CopyText(char* out, int32_t outSize) const;

private:
  // Room for n more bytes at the end of the cells' bytes.
  char* Room(size_t n);
  void EndCell(size_t length);
  void AddCell(std::string_view cell);
  void EndRow();

  // The cells' bytes one after the other (size_ of capacity_ in use), where
  // each cell ends in them and how many cells the rows hold up to each
  // row's end: a point's row costs its bytes and three offsets, not two
  // strings and a vector.
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::vector<uint32_t> cellEnds_;
  std::vector<uint32_t> rowEnds_;
};
