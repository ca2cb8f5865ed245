#include "SorConvert.h"

#include <memory>

#include "CsvFile.h"
#include "EventsTable.h"
#include "HeaderTable.h"
#include "PointsTable.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

int32_t Convert(SorCsvContent content, const char* sor, int32_t sorLength, char* out, int32_t outSize)
{
  auto trace = std::make_unique<TSorData>();
  {
    TSorFile stream("m");
    stream.LoadBuffer(sorLength, sor);
    trace->Read(stream);
    if (stream.GetStatus() != SorStatusOk)
      return -1;
  }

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
