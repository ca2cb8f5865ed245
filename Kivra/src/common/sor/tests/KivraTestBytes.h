// Hand-built trace file bytes for the tests: little-endian fields, blocks
// and whole files with their Map.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/sor/MemorySorFile.h"
#include "common/sor/ZrvSorData.h"

// Collects bytes in the order of the calls; each method returns the object itself, so a block can
// be written as one chain that reads like its file layout. Numbers go in byte by byte with the
// lowest first, independent of the machine: u16(0x1234) adds 34, then 12.
struct KivraTestBytes {
  std::vector<uint8_t> bytes;

  KivraTestBytes& u16(uint16_t v)
  {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  KivraTestBytes& u32(uint32_t v)
  {
    // Shifts by 0, 8, 16 and 24 bits; each cast keeps the lowest byte.
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // Zero-terminated.
  KivraTestBytes& str(const std::string& s)
  {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  // Adds text without a terminator, for fields whose length the format fixes, such as the
  // two-letter codes.
  KivraTestBytes& fixed(const std::string& s)
  {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  KivraTestBytes& raw(const std::vector<uint8_t>& b)
  {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
};

// One block as it goes into a test file. The id and revision feed the Map entry, while the bytes
// are copied unchanged, so a test can make the two disagree.
struct KivraTestBlock {
  std::string id;
  uint16_t revision;
  std::vector<uint8_t> bytes;  // with the id header when the file has one
};

// A file: the Map (header at issue 2) and the blocks; sizes from the bytes
// unless given.
inline std::vector<uint8_t> KivraTestFile(uint16_t revision, const std::vector<KivraTestBlock>& blocks)
{
  // Revision, size and count take 2 + 4 + 2 bytes, and the "Map" header with its zero takes 4
  // more. Each entry adds its id, a zero, and 2 + 4 bytes for revision and size: "GenParams" adds
  // 16.
  uint32_t mapSize = 8 + (revision >= 200 ? 4 : 0);
  for (const auto& b : blocks)
    mapSize += static_cast<uint32_t>(b.id.size() + 1 + 6);
  KivraTestBytes file;
  if (revision >= 200)
    file.str("Map");
  // The Map counts itself as a block, hence the + 1.
  file.u16(revision).u32(mapSize).u16(static_cast<uint16_t>(blocks.size() + 1));
  for (const auto& b : blocks)
    file.str(b.id).u16(b.revision).u32(static_cast<uint32_t>(b.bytes.size()));
  // The bodies follow in the order of the entries, with no gaps.
  for (const auto& b : blocks)
    file.raw(b.bytes);
  return file.bytes;
}

// GenParams at revision r with its defaults but the given cable id.
inline KivraTestBlock KivraTestGenParams(uint16_t r, const std::string& cableId = "C1")
{
  KivraTestBytes b;
  if (r >= 200)
    b.str("GenParams");
  b.fixed("EN").str(cableId).str("F7");
  // The fiber type and the second 32-bit offset below exist only from revision 200 on; leaving
  // either out would shift all later fields.
  if (r >= 200)
    b.u16(655);
  b.u16(1550).str("A").str("B").str("CC").fixed("RC").u32(0);
  if (r >= 200)
    b.u32(0);
  b.str("op").str("comment");
  return {"GenParams", r, b.bytes};
}

inline KivraTestBlock KivraTestSupParams(uint16_t r)
{
  KivraTestBytes b;
  if (r >= 200)
    b.str("SupParams");
  b.str("Maker").str("MF").str("SN1").str("OM").str("OMSN").str("1.0").str("other");
  return {"SupParams", r, b.bytes};
}

// One group of `points` points, 0.5 m spacing at GI 146800, pulse 10 ns.
inline KivraTestBlock KivraTestFxdParams(uint16_t r, int32_t points)
{
  KivraTestBytes b;
  if (r >= 200)
    b.str("FxdParams");
  b.u32(1000000000).fixed("mt").u16(15500).u32(0);
  if (r >= 200)
    b.u32(0);
  // A single group: count 1, then one pulse width, one data spacing and one number of points.
  b.u16(1).u16(10).u32(48971).u32(static_cast<uint32_t>(points)).u32(146800).u16(800).u32(4096);
  if (r >= 200)
    b.u16(300);
  b.u32(static_cast<uint32_t>(points) * 49);
  if (r >= 200)
    b.u32(0);
  b.u32(0).u16(0).u16(1000).u16(0).u16(200).u16(40000).u16(3000);
  if (r >= 200)
    b.fixed("ST").u32(1).u32(2).u32(3).u32(4);
  return {"FxdParams", r, b.bytes};
}

inline KivraTestBlock KivraTestDataPts(uint16_t r, const std::vector<uint16_t>& points)
{
  KivraTestBytes b;
  if (r >= 200)
    b.str("DataPts");
  // The number of points appears twice, as the total and as the size of the only group, followed
  // by the scale factor 1000.
  b.u32(static_cast<uint32_t>(points.size())).u16(1).u32(static_cast<uint32_t>(points.size())).u16(1000);
  for (uint16_t p : points)
    b.u16(p);
  return {"DataPts", r, b.bytes};
}

// Stores the given value as it is, 0 by default; it is not computed from the file.
inline KivraTestBlock KivraTestCksum(uint16_t r, uint16_t crc = 0)
{
  KivraTestBytes b;
  if (r >= 200)
    b.str("Cksum");
  b.u16(crc);
  return {"Cksum", r, b.bytes};
}

// A complete file with five known blocks. The points rise by 37 from 1000, so the default five are
// 1000, 1037, 1074, 1111 and 1148, and a misplaced index shows. From i = 1745 on the values wrap
// around at 65536.
inline std::vector<uint8_t> KivraTestStandardFile(uint16_t r, size_t points = 5)
{
  std::vector<uint16_t> values;
  for (size_t i = 0; i < points; ++i)
    values.push_back(static_cast<uint16_t>(1000 + 37 * i));
  return KivraTestFile(
      r, {KivraTestGenParams(r), KivraTestSupParams(r), KivraTestFxdParams(r, static_cast<int32_t>(points)),
          KivraTestDataPts(r, values), KivraTestCksum(r)});
}

inline Quendor::Sor::SorBlockDataPointsElement KivraTestGroup(int16_t sf, std::vector<uint16_t> points)
{
  Quendor::Sor::SorBlockDataPointsElement group;
  group.SF = sf;
  group.points = std::move(points);
  return group;
}

inline void KivraTestRead(Quendor::Sor::SorDataBase& trace, const std::vector<uint8_t>& bytes)
{
  Quendor::Sor::MemorySorFile file(bytes);
  trace.read(file);
}

// Writes at the revision the trace itself reports, so comparing with the bytes read is a true
// round trip.
inline std::vector<uint8_t> KivraTestWrite(const Quendor::Sor::SorDataBase& trace)
{
  Quendor::Sor::MemorySorFile file;
  trace.write(file, trace.getFileRevision());
  return file.buffer();
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> KivraTestLoad(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary folder, removed at the end.
class KivraTestFolder {
public:
  KivraTestFolder()
  {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivra-test-XXXXXX").string();
    m_Path = mkdtemp(pattern.data());
  }
  // Removes the folder with everything the test put into it, also when the test ends early.
  ~KivraTestFolder() { std::filesystem::remove_all(m_Path); }
  const std::filesystem::path& path() const { return m_Path; }

private:
  std::filesystem::path m_Path;
};
