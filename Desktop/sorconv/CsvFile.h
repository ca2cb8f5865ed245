// The rows of text cells an export collects before it knows its size, and
// their comma-separated text: cells joined by ",", every row ended by "\n".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CsvFile {
public:
  using Row = std::vector<std::string>;

  void AddRow(const Row& cells);
  void AddRow(Row&& cells);
  void AddPair(const std::string& first, const std::string& second);
  void AddEmptyRow();
  // Room for n more rows without moving the table.
  void Reserve(size_t n);

  // Bytes of the text, summed from the cell lengths.
  int32_t GetTextSize() const;
  void WriteText(std::ostream& stream) const;
  // Copies the text into out[0 .. outSize - 1]: the bytes written, or -1
  // when outSize is below 1 or the text does not fit (out then holds its
  // first outSize bytes). A NULL out asks for the size. No NUL is added.
  int32_t CopyText(char* out, int32_t outSize) const;

  const std::vector<Row>& Rows() const { return rows_; }

private:
  std::vector<Row> rows_;
};
