#include "sor/TSorBlockDataPoints1SF.h"

#include <algorithm>
#include <bit>

void TSorBlockDataPoints1SF::ReadBody(TSorFile& stream)
{
  int32_t tps = static_cast<int32_t>(Points.size());
  stream.ReadI32(tps);
  stream.ReadI16(SF);
  if (tps > SorMaxGroupPoints || tps < 0)
    throw 0;
  // Read in steps so that a count the data cannot fill costs no more than
  // the data that is there; the group still ends up TPS samples long.
  constexpr int32_t Step = 256 * 1024;
  Points.clear();
  int32_t done = 0;
  while (done < tps && stream.GetStatus() == SorStatusOk) {
    const int32_t n = std::min(Step, tps - done);
    Points.resize(static_cast<size_t>(done + n), 0);
    stream.ReadBytes(Points.data() + done, 2 * n);
    done += n;
  }
  Points.resize(static_cast<size_t>(tps), 0);
  // The file is little-endian like this machine; a big-endian host would
  // swap each sample here.
  static_assert(std::endian::native == std::endian::little);
}

void TSorBlockDataPoints1SF::WriteBody(TSorFile& stream)
{
  stream.WriteI32(Count());
  stream.WriteI16(SF);
  if (!Points.empty())
    stream.WriteBytes(Points.data(), 2 * Count());
}

void TSorBlockDataPoints1SF::Dump(FILE* out)
{
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "TPS = %ld\n", static_cast<long>(Count()));
  std::fprintf(out, "SF  = %hd\n", SF);
  for (size_t i = 0; i < Points.size(); ++i)
    std::fprintf(out, i % 10 == 0 ? "\n%hu\t" : "%hu\t", Points[i]);
  std::fprintf(out, "\n");
}
