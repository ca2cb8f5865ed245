/*
 * Reads, writes and prints a set of thresholds headed by an enable word. Both body methods must
 * walk the same order and skip the NotStored entry, or the stream falls out of step.
 */
#include "sor/TThresholdsRFTSSet.h"

void TThresholdsRFTSSet::ReadBody(TSorFile& stream)
{
  stream.ReadU16(Enabled);
  for (int32_t i = 0; i < Count; ++i)
    if (i != NotStored)
      Thresholds[static_cast<size_t>(i)].ReadBody(stream);
}

void TThresholdsRFTSSet::WriteBody(TSorFile& stream)
{
  stream.WriteU16(Enabled);
  for (int32_t i = 0; i < Count; ++i)
    if (i != NotStored)
      Thresholds[static_cast<size_t>(i)].WriteBody(stream);
}

void TThresholdsRFTSSet::Dump(FILE* out)
{
  std::fprintf(out, "%s// TThresholdsRFTSSet \n", SorDumpRecordRule);
  std::fprintf(out, "Enabled=%hu\t", Enabled);
  std::fprintf(out, "\n");
  // Prints every entry, the one left out of the stream included.
  for (TShortThreshold& threshold : Thresholds)
    threshold.Dump(out);
}
