/*
 * Reads, writes and prints the deviations of one record together with its flag word; ReadBody and
 * WriteBody skip the NotStored index, so both must keep the same order and the same gap.
 */
#include "sor/TSorBlockRFTSEvents1E.h"

void TSorBlockRFTSEvents1E::ReadBody(TSorFile& stream)
{
  for (int32_t i = 0; i < Count; ++i)
    if (i != NotStored)
      Deviations[static_cast<size_t>(i)].ReadBody(stream);
  stream.ReadU16(Flags);
}

void TSorBlockRFTSEvents1E::WriteBody(TSorFile& stream)
{
  for (int32_t i = 0; i < Count; ++i)
    if (i != NotStored)
      Deviations[static_cast<size_t>(i)].WriteBody(stream);
  stream.WriteU16(Flags);
}

void TSorBlockRFTSEvents1E::Dump(FILE* out)
{
  std::fprintf(out, "%s// TSorBlockRFTSEvents1E \n", SorDumpRecordRule);
  // The dump shows the skipped entry too.
  for (TShortDeviation& deviation : Deviations)
    deviation.Dump(out);
  std::fprintf(out, "Flags=%hu(Base=%s;Fail=%s)\t", Flags, (Flags & 2) ? "true" : "false",
               (Flags & 4) ? "true" : "false");
  std::fprintf(out, "%s", SorDumpRecordRule);
}
