// The byte streams: CRC, typed fields, the three stream kinds, bookmarks and
// the chunked array read.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>

#include "KivraTestBytes.h"
#include "common/sor/DiskSorFile.h"
#include "common/sor/MemorySorFile.h"
#include "common/sor/SorFileException.h"
#include "common/sor/SorFileState.h"
#include "common/sor/VirtualSorFile.h"
#include "common/sor/crcutils.h"
#include "standin/path.h"

using namespace Quendor::Sor;

namespace {

// Turns a failure into a comparable text: the message of a SorFileException, or "" when the action
// finishes. Another exception type passes through and fails the test.
std::string readError(const std::function<void()>& action)
{
  try {
    action();
  } catch (const SorFileException& e) {
    return e.what();
  }
  return "";
}

// Counts the readBytes calls a readArray makes, with their lengths.
class RecordingSorFile : public MemorySorFile {
public:
  using MemorySorFile::MemorySorFile;
  // The length is noted before the base class reads, so a read that then throws is still counted.
  // The damaged-count test depends on this when it expects one read.
  void readBytes(void* buffer, size_t length) override
  {
    lengths.push_back(length);
    MemorySorFile::readBytes(buffer, length);
  }
  // With knowsItsLength off, the memory stream poses as one that cannot tell its length, so
  // readArray has no bound to check a count against.
  uint64_t bytesLeft() override { return knowsItsLength ? MemorySorFile::bytesLeft() : kUnknownLength; }
  std::vector<size_t> lengths;
  bool knowsItsLength = true;
};

}  // namespace

TEST(KivraSorCrc, KnownValues)
{
  // The CRC is passed by reference and also returned, so each call continues from the value the
  // last one left; 0xFFFF is the start value.
  uint16_t crc = 0xFFFF;
  EXPECT_EQ(updateCrc16(crc, "abc", 3), 0x514A);
  EXPECT_EQ(crc, 0x514A);
  uint16_t empty = 0xFFFF;
  EXPECT_EQ(updateCrc16(empty, "", 0), 0xFFFF);
  // CRC-16/CCITT-FALSE check value.
  uint16_t check = 0xFFFF;
  EXPECT_EQ(updateCrc16(check, "123456789", 9), 0x29B1);
}

TEST(KivraSorCrc, AnySplitGivesTheBitwiseResult)
{
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
  // Bit by bit, as the format defines it.
  uint16_t expected = 0xFFFF;
  for (uint8_t b : data) {
    // Each byte enters at the top and is shifted out highest bit first, with 0x1021 applied
    // whenever a 1 leaves the register.
    expected = static_cast<uint16_t>(expected ^ (b << 8));
    for (int i = 0; i < 8; ++i)
      expected =
          (expected & 0x8000) ? static_cast<uint16_t>((expected << 1) ^ 0x1021) : static_cast<uint16_t>(expected << 1);
  }
  // The splits include an empty first part (0), a last part of one byte (999), and lengths just
  // below, at and above eight bytes.
  for (size_t split : {0u, 1u, 7u, 8u, 9u, 500u, 999u}) {
    uint16_t crc = 0xFFFF;
    updateCrc16(crc, data.data(), split);
    updateCrc16(crc, data.data() + split, data.size() - split);
    EXPECT_EQ(crc, expected) << split;
  }
}

TEST(KivraSorFile, FixedWidthAndZeroTerminatedStrings)
{
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
  };
  // At width 2 a short text is filled up with zeros and a long one is cut. A text that fills the
  // field, such as "EN", gets no terminator.
  const Case cases[] = {{"EN", {'E', 'N'}}, {"E", {'E', 0}}, {"", {0, 0}}, {"ABCDE", {'A', 'B'}}};
  for (const auto& c : cases) {
    MemorySorFile file;
    file.writeString(c.text, 2);
    EXPECT_EQ(file.buffer(), c.bytes) << c.text;
  }
  MemorySorFile empty;
  // Without a width the terminator is always written, so an empty string still takes one byte.
  empty.writeString(std::string());
  EXPECT_EQ(empty.buffer(), std::vector<uint8_t>{0});
  empty.seek(0);
  std::string back = "x";
  empty.readString(back);
  EXPECT_EQ(back, "");

  MemorySorFile six(std::vector<uint8_t>{'A', 'B', 0, 'C', 'D', 'E'});
  std::string field;
  // A fixed-width read takes all 6 bytes and does not stop at the zero inside. The expected string
  // needs its explicit length for the same reason.
  six.readString(field, 6);
  EXPECT_EQ(field, std::string("AB\0CDE", 6));
}

TEST(KivraSorFile, IntegersAreLittleEndian)
{
  MemorySorFile file;
  file.write(static_cast<uint16_t>(0x1234));
  file.write(static_cast<int32_t>(-2));
  // -2 is 0xFFFFFFFE, so FE comes first. Reading the same four bytes back as unsigned gives
  // 0xFFFFFFFE.
  EXPECT_EQ(file.buffer(), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));
  file.seek(0);
  int16_t a = 0;
  uint32_t b = 0;
  file.read(a);
  file.read(b);
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(b, 0xFFFFFFFEu);
}

TEST(KivraSorFile, MemoryReadPastEndKeepsPositionAndCrc)
{
  MemorySorFile file(std::vector<uint8_t>{1, 2, 3, 4});
  // One byte is left and the value needs two, so the read must fail without consuming that one.
  file.seek(3);
  const uint16_t crc = file.getCrc();
  uint16_t value = 0;
  EXPECT_EQ(readError([&] { file.read(value); }), "File read error");
  EXPECT_EQ(file.tell(), 3u);
  EXPECT_EQ(file.getCrc(), crc);
}

TEST(KivraSorFile, MemorySeekGrowsButSeekForReadRefuses)
{
  MemorySorFile file(std::vector<uint8_t>{1, 2, 3, 4});
  // A plain seek past the end fills the gap with zeros, here six, which a writer can use. A
  // position taken from a damaged file must go through seekForRead, or it could allocate
  // gigabytes.
  file.seek(10);
  EXPECT_EQ(file.buffer(), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(readError([&] { file.seekForRead(0xFFFFFFF0u); }), "File read error");
  EXPECT_EQ(file.buffer().size(), 10u);
}

TEST(KivraSorFile, DiskSeekForReadRefusesPastTheEnd)
{
  KivraTestFolder folder;
  const auto path = folder.path() / "abcd.bin";
  {
    // The inner scope closes the output stream, so the bytes are on disk before the file is opened
    // for reading.
    std::ofstream out(path, std::ios::binary);
    out << "abcd";
  }
  DiskSorFile file(path, false);
  // The end itself, 4 in a file of 4 bytes, is a valid position; 5 is the first one refused.
  file.seekForRead(4);
  EXPECT_EQ(file.tell(), 4u);
  EXPECT_EQ(readError([&] { file.seekForRead(5); }), "File read error");
  EXPECT_EQ(readError([&] { file.seekForRead(0xFFFFFFF0u); }), "File read error");
  // A refused seek leaves the stream usable: the next seek and read work as usual.
  file.seekForRead(1);
  char rest[3] = {0, 0, 0};
  file.readBytes(rest, 3);
  EXPECT_EQ(std::string(rest, 3), "bcd");
}

TEST(KivraSorFile, CountingStreamMeasures)
{
  VirtualSorFile counter;
  counter.write(static_cast<uint16_t>(0x1234));
  counter.writeString("Map");
  counter.write(static_cast<uint32_t>(7));
  // 2 bytes for the integer, 4 for "Map" with its terminator and 4 for the last integer.
  EXPECT_EQ(counter.tell(), 10u);
  MemorySorFile same;
  same.write(static_cast<uint16_t>(0x1234));
  same.writeString("Map");
  same.write(static_cast<uint32_t>(7));
  EXPECT_EQ(counter.getCrc(), same.getCrc());
}

TEST(KivraSorFile, DiskOpenErrorsAndStateRestore)
{
  KivraTestFolder folder;
  EXPECT_EQ(readError([&] { DiskSorFile missing(folder.path() / "missing.sor", false); }), "File open error");

  const auto path = folder.path() / "abc.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << "abc";
  }
  DiskSorFile file(win::ToWindowsPath(path), false);
  char first = 0;
  file.readBytes(&first, 1);
  // Taken after one byte, so the restore has to return to a position and CRC that differ from
  // those of a fresh stream.
  const uint16_t crc = file.getCrc();
  {
    // No commit follows, so the end of this scope puts back position and CRC. The string read
    // fails because "bc" has no terminator before the end of the file.
    SorFileState state(file);
    std::string text;
    EXPECT_EQ(readError([&] { file.readString(text); }), "File read error");
  }
  EXPECT_EQ(file.tell(), 1u);
  EXPECT_EQ(file.getCrc(), crc);
  char rest[2] = {0, 0};
  file.readBytes(rest, 2);
  EXPECT_EQ(std::string(rest, 2), "bc");
}

TEST(KivraSorFile, StateCommitKeepsTheRead)
{
  MemorySorFile file(std::vector<uint8_t>{'a', 0, 'b'});
  SorFileState state(file);
  std::string text;
  file.readString(text);
  // After a commit, restore does nothing, and the position stays behind 'a' and its terminator.
  state.commit();
  state.restore();
  EXPECT_EQ(file.tell(), 2u);
}

TEST(KivraSorFile, ReadArrayChunks)
{
  struct Case {
    uint64_t count;
    std::vector<size_t> reads;
  };
  // For two-byte items one chunk holds 0x40001 of them; a single item more needs a second read of
  // 2 bytes.
  const Case cases[] = {
      {0, {}},
      {1, {2}},
      {0x40001, {0x40001 * 2}},
      {0x40002, {0x40001 * 2, 2}},
  };
  for (const auto& c : cases) {
    RecordingSorFile file(std::vector<uint8_t>(static_cast<size_t>(c.count * 2), 7));
    // The old three items must go, also for a count of 0, which reads nothing.
    std::vector<uint16_t> array{1, 2, 3};
    file.readArray(array, c.count);
    EXPECT_EQ(array.size(), c.count);
    EXPECT_EQ(file.lengths, c.reads) << c.count;
  }
}

TEST(KivraSorFile, ReadArrayOfADamagedCountStopsAtTheData)
{
  // 4 bytes of data but a count of 2^63, or one item more than the data: a
  // stream that knows what it holds reads and sizes nothing; one that cannot
  // tell tries one chunk, nothing more.
  struct Case {
    uint64_t count;
    bool knowsItsLength;
    size_t reads;
  };
  // 2^63 items of 4 bytes overflow 64 bits to a length of 0, so a check on the plain product would
  // let the count through. The count of 2 needs 8 bytes where 4 exist.
  const Case cases[] = {{0x8000000000000000ull, true, 0}, {2, true, 0}, {0x8000000000000000ull, false, 1}};
  for (const auto& c : cases) {
    RecordingSorFile file(std::vector<uint8_t>{1, 0, 2, 0});
    file.knowsItsLength = c.knowsItsLength;
    std::vector<int32_t> array{5, 6};
    EXPECT_EQ(readError([&] { file.readArray(array, c.count); }), "File read error") << c.count;
    // The chunk it could not fill leaves no zeros behind, nor memory.
    EXPECT_TRUE(array.empty()) << c.count;
    EXPECT_EQ(array.capacity(), 0u) << c.count;
    EXPECT_EQ(file.lengths.size(), c.reads) << c.count;
    EXPECT_EQ(file.tell(), 0u) << c.count;
  }
}

TEST(KivraSorFile, BytesLeftOfEachStream)
{
  KivraTestFolder folder;
  const auto path = folder.path() / "abcd.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << "abcd";
  }
  DiskSorFile disk(path, false);
  MemorySorFile memory(std::vector<uint8_t>{'a', 'b', 'c', 'd'});
  for (SorFile* file : std::initializer_list<SorFile*>{&disk, &memory}) {
    EXPECT_EQ(file->bytesLeft(), 4u);
    // One byte is left. Asking for two fails without moving, so the read of one that follows still
    // gets 'd'.
    file->seekForRead(3);
    EXPECT_EQ(file->bytesLeft(), 1u);
    std::vector<uint8_t> array;
    EXPECT_EQ(readError([&] { file->readArray(array, 2); }), "File read error");
    file->readArray(array, 1);
    EXPECT_EQ(array, std::vector<uint8_t>{'d'});
    EXPECT_EQ(file->bytesLeft(), 0u);
  }
  EXPECT_EQ(VirtualSorFile().bytesLeft(), SorFile::kUnknownLength);
  // A disk file opened for writing reports an unknown length, as the counting stream does.
  DiskSorFile target(folder.path() / "out.bin", true);
  EXPECT_EQ(target.bytesLeft(), SorFile::kUnknownLength);
}
