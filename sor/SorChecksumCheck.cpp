#include "sor/SorChecksumCheck.h"

#include <cstdio>
#include <vector>

#include "sor/TSorBlockMap.h"
#include "sor/TSorFile.h"
#include "sor/TSorFileStateBackup.h"

SorChecksumVerdict SorChecksumCheck::Verdict() const
{
  if (!present)
    return SorChecksumVerdict::Absent;
  if (stored == computed)
    return SorChecksumVerdict::Matches;
  if (stored == computedFromZero)
    return SorChecksumVerdict::MatchesFromZero;
  return SorChecksumVerdict::Differs;
}

std::string SorChecksumCheck::Warning() const
{
  if (!Differs())
    return {};
  char text[160];
  std::snprintf(text, sizeof text, "checksum 0x%04X stored, 0x%04X computed over the %lld bytes before it", stored,
                computed, static_cast<long long>(coveredBytes));
  return text;
}

SorChecksumCheck CheckStreamChecksum(TSorFile& stream, int64_t mapStart, const TSorBlockMap& map)
{
  SorChecksumCheck check;
  // Blocks lie where the Map places them; the CRC runs from the Map's first
  // byte (behind any bytes the Map reader skipped) to the value.
  const int64_t first = mapStart + map.SkippedBytes;
  int64_t offset = mapStart + map.MapSize;
  int64_t valueAt = -1;
  for (int32_t i = 0; i < map.Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = map.Entries.At(i);
    if (entry->Size < 1)
      continue;
    const int64_t end = offset + entry->Size;
    if (entry->BlockId.Equals("Cksum") && entry->Size >= 2 && end - 2 >= first)
      valueAt = end - 2;
    offset = end;
  }
  if (valueAt < 0)
    return check;

  const int64_t covered = valueAt - first;
  check.coveredBytes = covered;
  // Memory streams are read in place; others again in chunks.
  const uint8_t* held = stream.GetKind() == SorFileMemory ? stream.GetBuffer() : nullptr;
  if (held != nullptr) {
    if (valueAt + 2 > stream.GetBufferSize())
      return check;
    check.stored = static_cast<uint16_t>(held[valueAt] | (held[valueAt + 1] << 8));
    check.computed = SorCrc16(0xFFFF, held + first, static_cast<size_t>(covered));
    // The makers' other start value only when the usual one does not fit.
    if (check.computed != check.stored)
      check.computedFromZero = SorCrc16(0, held + first, static_cast<size_t>(covered));
    check.present = true;
    return check;
  }

  TSorFileStateBackup backup(stream);
  uint16_t stored = 0;
  stream.SetStatus(SorStatusOk);
  stream.Seek(valueAt);
  stream.ReadU16(stored);
  // A value cut by the file's end is no value (the seeks below would clear
  // the failure): as from memory.
  if (stream.GetStatus() != SorStatusOk)
    return check;
  uint16_t fromFfff = 0xFFFF;
  uint16_t fromZero = 0;
  std::vector<uint8_t> chunk(16 * 1024);
  for (const uint16_t start : {uint16_t{0xFFFF}, uint16_t{0}}) {
    if (start == 0 && fromFfff == stored)
      break;
    uint16_t crc = start;
    stream.Seek(first);
    for (int64_t left = covered; left > 0 && stream.GetStatus() == SorStatusOk;) {
      const int32_t n = static_cast<int32_t>(left < static_cast<int64_t>(chunk.size()) ? left : chunk.size());
      stream.ReadBytes(chunk.data(), n);
      crc = SorCrc16(crc, chunk.data(), static_cast<size_t>(n));
      left -= n;
    }
    (start == 0 ? fromZero : fromFfff) = crc;
  }
  if (stream.GetStatus() != SorStatusOk)
    return check;  // the value lies beyond the data
  check.stored = stored;
  check.computed = fromFfff;
  check.computedFromZero = fromZero;
  check.present = true;
  return check;
}
