/*
 * Turns the bytes of a trace into CSV text held in a table, then reports its size or copies it
 * out. ConvertSorToCsv screens the input and catches exceptions, while Convert parses and adds the
 * rows in output order. Nothing is kept between calls, so a size request and the copy after it
 * each parse afresh.
 */
#include "SorConvert.h"

#include <memory>

#include "CsvFile.h"
#include "EventsTable.h"
#include "HeaderTable.h"
#include "PointsTable.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"

namespace {

int32_t Convert(SorCsvContent content, const char* sor, int32_t sorLength, char* out, int32_t outSize)
{
  if (sor == nullptr || sorLength <= 0)
    return -1;
  std::unique_ptr<TSorData> trace = ReadSorBytes(reinterpret_cast<const uint8_t*>(sor), static_cast<size_t>(sorLength));
  if (!trace)
    return -1;

  CsvFile table;
  AddHeaderRows(table, *trace);
  if (content != SorCsvContent::Points) {
    AddLossSummary(table, *trace);
    AddEventsTable(table, *trace);
  }
  if (content != SorCsvContent::Events) {
    table.AddEmptyRow();
    AddPointRows(table, *trace);
  }

  // Comes after the parse, so a size request on an unreadable trace gives -1 and not a size.
  if (out == nullptr || outSize < 1)
    return table.GetTextSize();
  return table.CopyText(out, outSize);
}

}  // namespace

int32_t ConvertSorToCsv(SorCsvContent content, const char* sor, int32_t sorLength, char* out, int32_t outSize)
{
  if (sor == nullptr || sorLength < 1)
    return -1;
  // What the reader rejects by raising (impossible counts) and exhausted
  // memory end as the failure result: nothing may leave a C export.
  try {
    return Convert(content, sor, sorLength, out, outSize);
  } catch (...) {
    return -1;
  }
}
