/*
 * Moves a parameter record between stream and memory: a name, a 32-bit value and a 16-bit scale,
 * untagged, so reading and writing must keep the same order.
 */
#include "sor/TRFTSUniversalParameter.h"

#include "sor/TSorBlock.h"

void TRFTSUniversalParameter::ReadBody(TSorFile& stream)
{
  stream.ReadString(Name);
  stream.ReadI32(Value);
  stream.ReadU16(Scale);
}

void TRFTSUniversalParameter::WriteBody(TSorFile& stream) const
{
  stream.WriteString(Name);
  stream.WriteI32(Value);
  stream.WriteU16(Scale);
}

void TRFTSUniversalParameter::Dump(FILE* out) const
{
  std::fprintf(out, "%s// TRFTSUniversalParameter \n", SorDumpRecordRule);
  std::fprintf(out, "Name=%s\t", Name.c_str());
  // The cast matches %ld where int32_t is not long.
  std::fprintf(out, "Value=%ld\t", static_cast<long>(Value));
  std::fprintf(out, "Scale=%hu\t", Scale);
  std::fprintf(out, "\n");
}
