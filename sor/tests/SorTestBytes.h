// Builds trace-file bytes by hand for the tests: little-endian fields,
// texts, and whole files with a Map and a correct checksum.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sor/TSorFile.h"

// Appends little-endian fields and texts to a byte vector through chained calls, and assembles
// whole trace files from blocks made that way. Each block function returns one body, which from
// revision 200 on starts with the block's own name and in some blocks carries extra fields.
// SorTestStandardBlocks lists these bodies, SorTestStandardFile adds the checksum block, and
// SorTestFile writes the Map and then the bodies in list order. The Map stands first, so its size
// is worked out from the identifiers before a byte is written, while the CRC is computed once
// everything before it is in place.
class SorTestBytes {
public:
  // Low byte first: 0x1234 is stored as 34 12.
  SorTestBytes& U16(uint16_t v) { return Raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  // The cast keeps the two's complement bits: -150 becomes 0xFF6A, stored as 6A FF.
  SorTestBytes& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  SorTestBytes& U32(uint32_t v)
  {
    return Raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)});
  }
  SorTestBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  // Text and its NUL.
  SorTestBytes& Str(const std::string& s)
  {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  // Exactly n bytes: the text, NUL-padded.
  SorTestBytes& Fixed(const std::string& s, size_t n)
  {
    // A text longer than n is cut, and one of exactly n bytes gets no NUL, as with "1F9999" in 6
    // bytes.
    for (size_t i = 0; i < n; ++i)
      bytes.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
  SorTestBytes& Raw(std::initializer_list<uint8_t> b)
  {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  SorTestBytes& Append(const std::vector<uint8_t>& b)
  {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  size_t Size() const { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

// One block of a hand-built file: the identifier the Map lists, its
// revision, and its bytes (identifier included where the block has one).
struct SorTestBlock {
  // The name "Cksum" also makes SorTestFile replace the last two bytes of the block with the CRC.
  std::string id;
  // Goes into the Map only. The layout of the body was settled by the revision passed to the
  // function that built it, so the two can be made to differ.
  uint16_t revision;
  std::vector<uint8_t> bytes;
  // Size the Map claims; -1: the real size.
  int32_t claimedSize = -1;
};

// Map (issue 2 when revision >= 200) followed by the blocks in order; a
// block named "Cksum" gets the CRC of everything before its value.
inline std::vector<uint8_t> SorTestFile(uint16_t revision, const std::vector<SorTestBlock>& blocks)
{
  const bool issue2 = revision >= 200;
  // Revision, size and count take 2 + 4 + 2 = 8 bytes, and issue 2 adds "Map" with its NUL. Each
  // entry adds its identifier, a NUL, and 6 bytes for revision and size. A lone GenParams at
  // revision 200 gives 12 + 9 + 1 + 6 = 28.
  int32_t mapSize = 8 + (issue2 ? 4 : 0);
  for (const auto& b : blocks)
    mapSize += static_cast<int32_t>(b.id.size()) + 1 + 6;
  SorTestBytes file;
  if (issue2)
    file.Str("Map");
  // The count is one more than the entries that follow, because it includes the Map itself.
  file.U16(revision).I32(mapSize).I16(static_cast<int16_t>(blocks.size() + 1));
  // A claimed size of 0 is written as 0; only a negative one means the real size. The claim
  // changes the Map entry alone, never the bytes of the block.
  for (const auto& b : blocks)
    file.Str(b.id).U16(b.revision).I32(b.claimedSize >= 0 ? b.claimedSize : static_cast<int32_t>(b.bytes.size()));
  for (const auto& b : blocks) {
    if (b.id == "Cksum") {
      // Drops the two placeholder bytes, so the body must have at least two. An issue 2 name stays
      // in and is covered by the CRC.
      std::vector<uint8_t> head(b.bytes.begin(), b.bytes.end() - 2);
      file.Append(head);
      // Covers the file from its first byte up to here. Blocks listed after the checksum are not
      // included.
      const uint16_t crc = SorCrc16(0xFFFF, file.bytes.data(), file.bytes.size());
      file.U16(crc);
    } else {
      file.Append(b.bytes);
    }
  }
  return file.bytes;
}

// Block bodies with typical values.
inline std::vector<uint8_t> SorTestGenParams(uint16_t revision, const std::string& cmt = "first trace")
{
  const bool issue2 = revision >= 200;
  SorTestBytes b;
  if (issue2)
    b.Str("GenParams");
  b.Fixed("EN", 2).Str("CABLE-7").Str("F12");
  if (issue2)
    b.I16(652);
  b.I16(1550).Str("North hall").Str("South hall").Str("CC1").Fixed("BC", 2).I32(0);
  if (issue2)
    b.I32(0);
  b.Str("Operator A").Str(cmt);
  return b.bytes;
}

inline std::vector<uint8_t> SorTestSupParams(uint16_t revision)
{
  SorTestBytes b;
  if (revision >= 200)
    b.Str("SupParams");
  b.Str("Makerly").Str("MF-1").Str("OT-3").Str("OM-5").Str("SN0042").Str("2.4.1").Str("[X1.0] note");
  return b.bytes;
}

inline std::vector<uint8_t> SorTestFxdParams(uint16_t revision, int32_t points)
{
  const bool issue2 = revision >= 200;
  SorTestBytes b;
  if (issue2)
    b.Str("FxdParams");
  b.U32(1700000000).Fixed("km", 2).I16(1550).I32(0);
  if (issue2)
    b.I32(0);
  // One pulse width: the count 1, then its width, its spacing and its number of points.
  // SorTestStandardBlocks passes the same points to the DataPts block.
  b.I16(1).I16(100).I32(20000).I32(points);
  b.I32(146800).I16(800).I32(4096);
  if (issue2)
    b.U16(30);
  b.I32(500000);
  if (issue2)
    b.I32(0);
  b.I32(0).U16(0).I16(1000).U16(0).U16(200).U16(40000).U16(3000);
  if (issue2) {
    b.Fixed("ST", 2);
    for (int i = 0; i < 4; ++i)
      b.I32(0);
  }
  return b.bytes;
}

inline std::vector<uint8_t> SorTestKeyEvents(uint16_t revision, int16_t count)
{
  const bool issue2 = revision >= 200;
  SorTestBytes b;
  if (issue2)
    b.Str("KeyEvents");
  // Stored as given: a negative count goes into the block with no events behind it.
  b.I16(count);
  for (int16_t i = 0; i < count; ++i) {
    // The first event lies at 1000 and the second at 2000. In issue 2 five more positions follow,
    // 1000 to 1004 for the first.
    b.I16(static_cast<int16_t>(i + 1)).I32(1000 * (i + 1)).I16(210).I16(static_cast<int16_t>(-150 + i)).I32(-45000);
    b.Fixed("1F9999", 6).Fixed("2P", 2);
    if (issue2)
      for (int m = 0; m < 5; ++m)
        b.I32(1000 * (i + 1) + m);
    b.Str(i == 0 ? "splice" : " ");
  }
  // This tail is written even when there are no events.
  b.I32(3500).I32(0).I32(90000).U16(32000).I32(0).I32(90000);
  return b.bytes;
}

inline std::vector<uint8_t> SorTestLnkParams(uint16_t revision, int16_t count)
{
  SorTestBytes b;
  if (revision >= 200)
    b.Str("LnkParams");
  b.I16(count);
  for (int16_t i = 0; i < count; ++i)
    b.I16(static_cast<int16_t>(i + 1))
        .Fixed("MH", 2)
        .I32(5000 * i)
        .I16(1)
        .I32(305000)
        .I32(598000)
        .I16(0)
        .I32(100)
        .I32(200)
        .Fixed("MT", 2)
        .I16(9)
        .Str("manhole");
  return b.bytes;
}

// Samples v_i = base + 7 i (mod 65536) in each group.
inline std::vector<uint8_t> SorTestDataPts(uint16_t revision, const std::vector<int32_t>& groups, int16_t sf = 1000)
{
  SorTestBytes b;
  if (revision >= 200)
    b.Str("DataPts");
  int32_t total = 0;
  for (int32_t n : groups)
    total += n;
  // The total over all groups comes before the number of groups, hence the separate summing loop.
  b.I32(total).I16(static_cast<int16_t>(groups.size()));
  // The first group starts at 1000 and the next at 6000; 40 samples in the first run from 1000 to
  // 1273.
  uint16_t base = 1000;
  for (int32_t n : groups) {
    b.I32(n).I16(sf);
    for (int32_t i = 0; i < n; ++i)
      b.U16(static_cast<uint16_t>(base + 7 * i));
    base = static_cast<uint16_t>(base + 5000);
  }
  return b.bytes;
}

inline std::vector<uint8_t> SorTestCksum(uint16_t revision)
{
  SorTestBytes b;
  if (revision >= 200)
    b.Str("Cksum");
  // Placeholder for SorTestFile to replace. It has to be the last two bytes of the body.
  b.U16(0);
  return b.bytes;
}

// A complete trace of this program's own layout (block order as the writer
// stores them), so that writing it back gives the same bytes.
inline std::vector<SorTestBlock> SorTestStandardBlocks(uint16_t revision, int32_t points = 40, int16_t events = 2,
                                                       int16_t landmarks = 1)
{
  std::vector<SorTestBlock> blocks = {
      {"GenParams", revision, SorTestGenParams(revision)},
      {"SupParams", revision, SorTestSupParams(revision)},
      {"FxdParams", revision, SorTestFxdParams(revision, points)},
      {"KeyEvents", revision, SorTestKeyEvents(revision, events)},
  };
  // With no landmarks the block is left out altogether, not written empty; the same holds for
  // DataPts with no points.
  if (landmarks > 0)
    blocks.push_back({"LnkParams", revision, SorTestLnkParams(revision, landmarks)});
  if (points > 0)
    blocks.push_back({"DataPts", revision, SorTestDataPts(revision, {points})});
  // No checksum block is in the list yet; a caller who wants one appends it.
  return blocks;
}

inline std::vector<uint8_t> SorTestStandardFile(uint16_t revision, int32_t points = 40, int16_t events = 2,
                                                int16_t landmarks = 1)
{
  auto blocks = SorTestStandardBlocks(revision, points, events, landmarks);
  // Appended last, so that the CRC covers every other block.
  blocks.push_back({"Cksum", revision, SorTestCksum(revision)});
  return SorTestFile(revision, blocks);
}
