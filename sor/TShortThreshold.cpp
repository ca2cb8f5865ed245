/*
 * Reads, writes and prints three 16-bit values with no tag or length around them, so a change of
 * order or width in ReadBody needs the same in WriteBody.
 */
#include "sor/TShortThreshold.h"

void TShortThreshold::ReadBody(TSorFile& stream)
{
  stream.ReadU16(Absolute);
  stream.ReadU16(AbsoluteThreshold);
  stream.ReadU16(RelativeThreshold);
}

void TShortThreshold::WriteBody(TSorFile& stream)
{
  stream.WriteU16(Absolute);
  stream.WriteU16(AbsoluteThreshold);
  stream.WriteU16(RelativeThreshold);
}

void TShortThreshold::Dump(FILE* out)
{
  std::fprintf(out, "%s// TShortThreshold \n", SorDumpRecordRule);
  std::fprintf(out, "Absolute=%hu\t", Absolute);
  std::fprintf(out, "AbsoluteThreshold=%hu\t", AbsoluteThreshold);
  std::fprintf(out, "RelativeThreshold=%hu\t", RelativeThreshold);
  std::fprintf(out, "\n");
}
