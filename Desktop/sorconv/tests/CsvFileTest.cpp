#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "CsvFile.h"
#include "CsvFormatters.h"

namespace {

std::string TextOf(const CsvFile& table)
{
  std::ostringstream stream;
  table.WriteText(stream);
  return stream.str();
}

TEST(SorconvCsvFile, RowsGiveTheirTextAndSize)
{
  struct Case {
    CsvFile::Row row;
    const char* text;
    int32_t size;
  };
  const Case cases[] = {
      {{}, "\n", 1},
      {{""}, "\n", 1},
      {{"", ""}, ",\n", 2},
      {{"a", "b", ""}, "a,b,\n", 5},
      {{"12", "3.5"}, "12,3.5\n", 7},
      // Cells go out byte for byte: a comma or a line feed changes the shape.
      {{"a,b", "c\nd"}, "a,b,c\nd\n", 8},
  };
  for (const Case& c : cases) {
    CsvFile table;
    table.AddRow(c.row);
    EXPECT_EQ(TextOf(table), c.text);
    EXPECT_EQ(table.GetTextSize(), c.size) << c.text;
    // The same bytes copied into a buffer of the text's size.
    std::vector<char> out(static_cast<size_t>(c.size), '#');
    EXPECT_EQ(table.CopyText(out.data(), c.size), c.size) << c.text;
    EXPECT_EQ(std::string(out.data(), out.size()), c.text);
  }
}

TEST(SorconvCsvFile, RowsKeepTheirOrderAndAreCopies)
{
  CsvFile table;
  {
    CsvFile::Row row = {"x", "y"};
    table.AddRow(row);
    row[0] = "changed";
  }
  table.AddEmptyRow();
  table.AddPair("Label", "");
  table.AddPair("k", "v");
  EXPECT_EQ(TextOf(table), "x,y\n\nLabel,\nk,v\n");
  EXPECT_EQ(table.GetTextSize(), static_cast<int32_t>(TextOf(table).size()));
}

TEST(SorconvCsvFile, NumberRowsReadAsTheirTextsDo)
{
  // Rows of numbers printed into the table against the same numbers added
  // as texts, over enough rows that the table grows many times, with and
  // without room set aside, and text rows between them.
  for (const size_t reserved : {size_t{0}, size_t{1000}, size_t{200000}}) {
    CsvFile numbers;
    CsvFile texts;
    numbers.Reserve(reserved, 8);
    for (int i = 0; i < 120000; ++i) {
      const double distance = i * 0.0010205;
      const double level = -0.5 - (i % 7919) * 0.0037;
      numbers.AddFixedPair(distance, 5, DoubleToText(level, "", 3));
      texts.AddPair(DoubleToText(distance, "", 5), DoubleToText(level, "", 3));
      if (i % 50000 == 0) {
        numbers.AddPair("[km]", "[dB]");
        texts.AddPair("[km]", "[dB]");
        numbers.AddEmptyRow();
        texts.AddEmptyRow();
      }
    }
    // Megabytes of text: only where the two first differ is reported.
    const auto expectSame = [](const std::string& got, const std::string& want) {
      const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
      EXPECT_TRUE(at.first == got.end() && at.second == want.end())
          << "first difference at byte " << (at.first - got.begin()) << " of " << want.size();
    };
    const std::string text = TextOf(texts);
    expectSame(TextOf(numbers), text);
    ASSERT_EQ(numbers.GetTextSize(), static_cast<int32_t>(text.size()));
    std::vector<char> out(text.size(), '#');
    EXPECT_EQ(numbers.CopyText(out.data(), static_cast<int32_t>(out.size())), numbers.GetTextSize());
    expectSame(std::string(out.data(), out.size()), text);
  }
}

TEST(SorconvCsvFile, EmptyTableHasNoText)
{
  CsvFile table;
  EXPECT_EQ(table.GetTextSize(), 0);
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(table.CopyText(out, 1), 0);
  EXPECT_EQ(out[0], '#');
}

TEST(SorconvCsvFile, CopyIntoCallerBuffer)
{
  CsvFile table;
  table.AddPair("ab", "cd");
  table.AddEmptyRow();
  const std::string text = "ab,cd\n\n";
  const int32_t size = table.GetTextSize();
  ASSERT_EQ(size, 7);

  // NULL asks for the size, whatever the size given.
  EXPECT_EQ(table.CopyText(nullptr, 0), size);
  EXPECT_EQ(table.CopyText(nullptr, 100), size);

  std::vector<char> out(16, '#');
  EXPECT_EQ(table.CopyText(out.data(), 0), -1);
  EXPECT_EQ(table.CopyText(out.data(), -5), -1);
  EXPECT_EQ(out[0], '#');

  // Exactly the size: all of it, no NUL behind it.
  EXPECT_EQ(table.CopyText(out.data(), size), size);
  EXPECT_EQ(std::string(out.data(), 7), text);
  EXPECT_EQ(out[7], '#');

  // One byte short: failure, and the buffer holds all but the last "\n".
  std::vector<char> shortOut(16, '#');
  EXPECT_EQ(table.CopyText(shortOut.data(), size - 1), -1);
  EXPECT_EQ(std::string(shortOut.data(), 6), text.substr(0, 6));
  EXPECT_EQ(shortOut[6], '#');

  // A cut inside the first cell keeps only what fits.
  std::vector<char> tiny(4, '#');
  EXPECT_EQ(table.CopyText(tiny.data(), 1), -1);
  EXPECT_EQ(std::string(tiny.data(), 2), "a#");

  // A larger buffer: the size, the rest untouched; copies are identical.
  std::vector<char> again(16, '#');
  EXPECT_EQ(table.CopyText(again.data(), 16), size);
  EXPECT_EQ(std::string(again.data(), 7), std::string(out.data(), 7));
  EXPECT_EQ(again[7], '#');
}

}  // namespace
