#include "sor/TSorBlockDataPoints1SF.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

std::string SorTooManyPointsText(int32_t count)
{
  return "the trace has " + std::to_string(count) + " points in a group, more than the " +
         std::to_string(SorMaxGroupPoints) + " a trace file holds";
}

void TSorBlockDataPoints1SF::ReadBody(TSorFile& stream)
{
  int32_t tps = static_cast<int32_t>(Points.size());
  stream.ReadI32(tps);
  stream.ReadI16(SF);
  if (tps > SorMaxGroupPoints) {
    // The status stays; the reason tells the caller why the read stops.
    stream.Fail(stream.GetStatus(), SorTooManyPointsText(tps));
    throw 0;
  }
  if (tps < 0)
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

namespace {

// Every number below 10000 as four digits, leading zeros included.
struct FourDigits {
  char text[10000][4];
  constexpr FourDigits() : text()
  {
    for (int v = 0; v < 10000; ++v) {
      text[v][0] = static_cast<char>('0' + v / 1000);
      text[v][1] = static_cast<char>('0' + v / 100 % 10);
      text[v][2] = static_cast<char>('0' + v / 10 % 10);
      text[v][3] = static_cast<char>('0' + v % 10);
    }
  }
};
constexpr FourDigits Digits;

// The decimal digits of v at to, which has room for five; returns the end.
char* PutDecimal(char* to, uint16_t v)
{
  if (v >= 10000) {
    *to++ = static_cast<char>('0' + v / 10000);
    std::memcpy(to, Digits.text[v % 10000], 4);
    return to + 4;
  }
  const int skip = v < 10 ? 3 : v < 100 ? 2 : v < 1000 ? 1 : 0;
  // Four bytes from the skipped digits on: those past v's run into the
  // next entry and are overwritten or past the end.
  std::memcpy(to, &Digits.text[v][0] + skip, 4);
  return to + 4 - skip;
}

}  // namespace

void TSorBlockDataPoints1SF::Dump(FILE* out)
{
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "TPS = %ld\n", static_cast<long>(Count()));
  std::fprintf(out, "SF  = %hd\n", SF);
  // Ten samples a line, each behind a tab, formatted a stretch at a time
  // rather than through one formatted print per sample. A long trace's
  // stretch is a megabyte: the page cache takes a file's text in pieces of
  // each write's size, and 64 KiB writes cost it twice what 1 MiB ones do.
  constexpr size_t LineRoom = 1 + 10 * 6;
  const size_t count = Points.size();
  // Read through a pointer of its own: the text's bytes may alias the
  // vector, which would be loaded again for every sample.
  const uint16_t* const points = Points.data();
  // A short group's text goes out through the stack, a few stretches at
  // the most; a long one gets up to a megabyte.
  char small[65536];
  std::unique_ptr<char[]> large;
  char* text = small;
  size_t room = sizeof small;
  if (const size_t whole = (count / 10 + 1) * LineRoom + 1; whole > 4 * room) {
    room = std::min<size_t>(size_t{1} << 20, whole);
    large = std::make_unique_for_overwrite<char[]>(room);
    text = large.get();
  }
  char* const last = text + room;
  char* to = text;
  for (size_t i = 0; i < count; i += 10) {
    if (static_cast<size_t>(last - to) < LineRoom + 1) {
      std::fwrite(text, 1, static_cast<size_t>(to - text), out);
      to = text;
    }
    *to++ = '\n';
    const size_t end = std::min(i + 10, count);
    for (size_t j = i; j < end; ++j) {
      to = PutDecimal(to, points[j]);
      *to++ = '\t';
    }
  }
  *to++ = '\n';
  std::fwrite(text, 1, static_cast<size_t>(to - text), out);
}

void TSorBlockDataPoints1SF::Assign(const TSorBlockDataPoints1SF* source)
{
  if (source == nullptr || source == this)
    return;
  SF = source->SF;
  Points = source->Points;
}
