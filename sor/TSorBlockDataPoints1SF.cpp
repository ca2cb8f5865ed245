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
  // The count is only a claim: the group holds the samples the data
  // really has. Where the storage cannot tell how much is left, steps keep
  // the memory in proportion to what arrives.
  const int64_t available = stream.Available();
  const int64_t wanted = available >= 0 ? std::min<int64_t>(tps, available / 2) : tps;
  constexpr int64_t Step = 256 * 1024;
  Points.clear();
  // What the data holds is allocated once, exactly.
  if (available >= 0)
    Points.reserve(static_cast<size_t>(wanted));
  int64_t done = 0;
  while (done < wanted && stream.GetStatus() == SorStatusOk) {
    const int64_t n = std::min(Step, wanted - done);
    const int64_t before = stream.Tell();
    Points.resize(static_cast<size_t>(done + n));
    stream.ReadBytes(Points.data() + done, static_cast<int32_t>(2 * n));
    if (stream.GetStatus() != SorStatusOk) {
      const int64_t after = stream.Tell();
      done += after > before ? std::min(n, (after - before) / 2) : 0;
      break;
    }
    done += n;
  }
  Points.resize(static_cast<size_t>(done));
  if (done < tps && stream.GetStatus() == SorStatusOk)
    stream.SetStatus(SorStatusEndOfData);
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

void TSorBlockDataPoints1SF::Assign(const TSorBlockDataPoints1SF* source)
{
  if (source == nullptr || source == this)
    return;
  SF = source->SF;
  Points = source->Points;
}
