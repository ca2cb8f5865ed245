#include "sor/TSorBlockMap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Bytes 2 to 5 of a prefix that hides a Map further on.
constexpr uint8_t PrefixSignature[4] = {0x01, 0x00, 0x02, 0x00};
constexpr char MapIdentifier[4] = {'M', 'a', 'p', '\0'};
}  // namespace

int32_t TSorBlockMap::GetSize()
{
  int32_t size = 8;
  for (int32_t i = 0; i < Entries.Count(); ++i)
    size += Entries.At(i)->BlockId.Length() + 1 + 2 + 4;
  if (HasIdentifier())
    size += BlockId.Length() + 1;
  return size;
}

void TSorBlockMap::AddEntry(const TString& blockId, uint16_t revision, int32_t size)
{
  Entries.Add(new TSorBlockMapBlockInfo(blockId, revision, size));
}

// A text read at each offset k from start equals "Map" exactly when the
// four bytes "Map\0" stand at k, and the scan runs out of texts only where
// no NUL follows; so the first "Map\0" behind start is the one the scan
// finds. Searched chunk by chunk, in one pass over the rest of the data.
int64_t TSorBlockMap::FindPrefixedMap(TSorFile& stream, int64_t start)
{
  constexpr int32_t Chunk = 64 * 1024;
  constexpr size_t Overlap = sizeof MapIdentifier - 1;
  std::vector<uint8_t> window;
  int64_t windowStart = start;
  stream.Seek(start);
  while (stream.GetStatus() == SorStatusOk) {
    const size_t kept = window.size();
    window.resize(kept + Chunk);
    const int64_t before = stream.Tell();
    stream.ReadBytes(window.data() + kept, Chunk);
    const int64_t after = stream.GetStatus() == SorStatusOk ? before + Chunk : stream.Tell();
    const size_t got = after > before ? static_cast<size_t>(after - before) : 0;
    window.resize(kept + got);
    auto hit = std::search(window.begin(), window.end(), MapIdentifier, MapIdentifier + sizeof MapIdentifier);
    if (hit != window.end())
      return windowStart + (hit - window.begin());
    if (got == 0)
      break;
    const size_t keep = std::min(window.size(), Overlap);
    windowStart += static_cast<int64_t>(window.size() - keep);
    window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
  }
  return -1;
}

void TSorBlockMap::ReadBody(TSorFile& stream)
{
  SkippedBytes = 0;
  const int64_t start = stream.Tell();
  TString id;
  stream.ReadString(id);
  if (!id.Equals("Map")) {
    uint8_t head[6] = {};
    stream.Seek(start);
    stream.ReadBytes(head, sizeof head);
    const bool signature =
        stream.GetStatus() == SorStatusOk && std::memcmp(head + 2, PrefixSignature, sizeof PrefixSignature) == 0;
    const int64_t found = signature ? FindPrefixedMap(stream, start) : -1;
    if (found >= 0) {
      stream.Seek(found + static_cast<int64_t>(sizeof MapIdentifier));
      SkippedBytes = static_cast<int32_t>(found - start);
    } else {
      // No Map to be found: read from the start as an issue-1 Map.
      stream.Seek(start);
    }
    BlockId = "Map";
  }

  stream.ReadU16(RevisionNo);
  if (GetMaxRevision() / 100 < RevisionNo / 100) {
    stream.SetStatus(SorStatusReadError);
    return;
  }
  stream.ReadI32(MapSize);
  stream.ReadI16(NB);
  // Block offsets stay counted from where the read started.
  MapSize = static_cast<int32_t>(static_cast<int64_t>(MapSize) + SkippedBytes);

  Entries.Clear();
  if (NB < 0)
    throw 0;
  for (int32_t i = 1; i < NB; ++i) {
    auto* entry = new TSorBlockMapBlockInfo();
    entry->ReadBody(stream);
    Entries.Add(entry);
    // An entry cut off by the end of data is kept; nothing after it exists.
    if (stream.GetStatus() != SorStatusOk)
      break;
  }
}

void TSorBlockMap::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  stream.WriteU16(RevisionNo);
  stream.WriteI32(MapSize);
  stream.WriteI16(NB);
  for (int32_t i = 0; i < Entries.Count(); ++i)
    Entries.At(i)->WriteBody(stream);
}

void TSorBlockMap::Dump(FILE* out)
{
  DumpTitle(out, "Map");
  std::fprintf(out, "RevisionNo = %hu\t Size = %ld\n", RevisionNo, static_cast<long>(MapSize));
  std::fprintf(out, "NB = %hd\n", NB);
  for (int32_t i = 0; i < Entries.Count(); ++i)
    Entries.At(i)->Dump(out);
}

void TSorBlockMap::Assign(const TSorBlockMap* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  MapSize = source->MapSize;
  NB = source->NB;
  SkippedBytes = source->SkippedBytes;
  Entries.Clear();
  for (int32_t i = 0; i < source->Entries.Count(); ++i) {
    auto* entry = new TSorBlockMapBlockInfo();
    Entries.Add(entry);
    entry->Assign(source->Entries.At(i));
  }
}
