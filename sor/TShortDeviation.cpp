/*
 * Reads, writes and prints a record of two 16-bit values; ReadBody and WriteBody must keep the
 * same order, as nothing marks the fields.
 */
#include "sor/TShortDeviation.h"

void TShortDeviation::ReadBody(TSorFile& stream)
{
  stream.ReadU16(Flags);
  stream.ReadU16(Deviation);
}

void TShortDeviation::WriteBody(TSorFile& stream)
{
  stream.WriteU16(Flags);
  stream.WriteU16(Deviation);
}

void TShortDeviation::Dump(FILE* out)
{
  std::fprintf(out, "%s// TShortDeviation \n", SorDumpRecordRule);
  std::fprintf(out, "Flags=%hu\t", Flags);
  std::fprintf(out, "Deviation=%hu\t", Deviation);
  std::fprintf(out, "\n");
}
