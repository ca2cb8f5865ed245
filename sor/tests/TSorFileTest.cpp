// The byte stream: encodings, CRC, status codes, the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "sor/TSorFileStateBackup.h"
#include "standin/path.h"
#include "utility/TString.h"

namespace {

// Copies the whole buffer whatever the current position is, so comparisons also catch bytes after
// it. A counting stream has a null buffer and size 0, which gives an empty vector.
std::vector<uint8_t> Bytes(const TSorFile& f)
{
  return std::vector<uint8_t>(f.GetBuffer(), f.GetBuffer() + f.GetBufferSize());
}

// Callers mostly pass a braced list that is gone when the statement ends, so the tests rely on
// LoadBuffer keeping its own copy. The returned pointer is the caller's own stream, handed back so
// that the call can stand inside an expression.
TSorFile* LoadMemory(TSorFile& f, const std::vector<uint8_t>& bytes)
{
  f.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  return &f;
}

// The CRC bit by bit, as the format defines it.
uint16_t Bitwise(uint16_t crc, const uint8_t* data, size_t n)
{
  for (size_t i = 0; i < n; ++i) {
    // The byte enters at the high end, and eight shifts then push it through. From crc 0, byte
    // 0x01 gives 0x0100; seven shifts bring that to 0x8000, and the eighth drops the top bit and
    // leaves 0x1021.
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int k = 0; k < 8; ++k)
      crc = static_cast<uint16_t>((crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1));
  }
  return crc;
}

}  // namespace

TEST(SorCrc, CheckValues)
{
  // 0x29B1 is the well-known check value for polynomial 0x1021 with start 0xFFFF, no bit
  // reflection and no final xor.
  EXPECT_EQ(SorCrc16(0xFFFF, "123456789", 9), 0x29B1);
  // Empty input must hand back the start value unchanged, or chaining over an empty piece would
  // alter the sum.
  EXPECT_EQ(SorCrc16(0xFFFF, "", 0), 0xFFFF);
  // Bit by bit as the format defines it, over every byte value.
  uint16_t bitwise = 0xFFFF;
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<uint8_t>(i);
    bitwise = static_cast<uint16_t>(bitwise ^ (i << 8));
    for (int k = 0; k < 8; ++k)
      bitwise = static_cast<uint16_t>((bitwise & 0x8000) ? ((bitwise << 1) ^ 0x1021) : (bitwise << 1));
  }
  EXPECT_EQ(SorCrc16(0xFFFF, all.data(), all.size()), bitwise);
}

// The table steps against the bit-by-bit definition for every length up to
// a few steps, any start value and any split of the data.
TEST(SorCrc, TablesMatchTheBitwiseDefinition)
{
  // Long enough for the folded runs of long data, with every tail after them.
  std::vector<uint8_t> data(700);
  uint32_t seed = 12345;
  for (uint8_t& byte : data) {
    // A linear congruential generator with a fixed seed: the data looks random but is the same on
    // every run, so a failing length can be repeated. Unsigned overflow wraps by definition.
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the byte is taken from bits
    // 16 to 23.
    byte = static_cast<uint8_t>(seed >> 16);
  }
  for (uint16_t start : {uint16_t{0xFFFF}, uint16_t{0}, uint16_t{0x1D0F}})
    for (size_t n = 0; n <= data.size(); ++n) {
      EXPECT_EQ(SorCrc16(start, data.data(), n), Bitwise(start, data.data(), n)) << n;
      // Feeding the first part's result in as the second part's start must equal one pass over
      // both. For n = 700 the parts are 233 and 467 bytes; below 3 the first part is empty.
      const size_t split = n / 3;
      EXPECT_EQ(SorCrc16(SorCrc16(start, data.data(), split), data.data() + split, n - split),
                Bitwise(start, data.data(), n))
          << n;
    }
}

// A file's worth of bytes, from every start offset of a few and with each
// start value.
TEST(SorCrc, LongRunsMatchTheBitwiseDefinition)
{
  std::vector<uint8_t> data(1 << 20);
  uint32_t seed = 777;
  for (uint8_t& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  // Long runs of one value too, as in a trace's flat stretches.
  std::fill(data.begin() + 1000, data.begin() + 300000, uint8_t{0xFF});
  std::fill(data.begin() + 400000, data.begin() + 500000, uint8_t{0});
  for (uint16_t start : {uint16_t{0xFFFF}, uint16_t{0}, uint16_t{0x8000}})
    for (size_t offset : {0, 1, 7, 15}) {
      // Subtracting the offset keeps the run inside the buffer. The further 3 makes the four
      // lengths 1048573, 1048572, 1048566 and 1048558, none a multiple of eight, so there are odd
      // bytes left over after any eight-byte steps.
      const size_t n = data.size() - offset - 3;
      EXPECT_EQ(SorCrc16(start, data.data() + offset, n), Bitwise(start, data.data() + offset, n))
          << start << " " << offset;
    }
}

TEST(SorCrc, WritesFeedTheRunningCrcFromCreation)
{
  TSorFile f("mw");
  EXPECT_EQ(f.GetCRC(), 0xFFFF);
  f.WriteFixedString("1234", 4, true);
  // The low byte goes out first, so 0x3635 is stored as 0x35, 0x36, the characters 5 and 6.
  f.WriteU16(0x3635);  // "56"
  f.WriteString(TString("789"));
  // "123456789" and the NUL.
  EXPECT_EQ(f.GetCRC(), SorCrc16(0xFFFF, "123456789", 10));
  // Saved first because UpdateCrc both changes the stream's running value and returns it; the two
  // checks below cover each effect.
  const uint16_t before = f.GetCRC();
  EXPECT_EQ(UpdateCrc(f, "x", 1), SorCrc16(before, "x", 1));
  EXPECT_EQ(f.GetCRC(), SorCrc16(before, "x", 1));
}

TEST(SorFileMemory, EmptyBufferReadsLeaveDestinations)
{
  TSorFile f("m");
  // The destinations start with values other than zero, so a failed read that cleared them would
  // show.
  uint32_t u32 = 7;
  int32_t i32 = -7;
  uint16_t u16 = 9;
  int16_t i16 = -9;
  TString text("kept");
  f.ReadU32(u32);
  EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
  // Position 0 is also the end of an empty buffer and still a valid place, so this seek succeeds
  // and clears the status for the next reads.
  f.Seek(0);
  f.ReadI32(i32);
  f.ReadU16(u16);
  f.ReadI16(i16);
  f.ReadString(text);
  EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
  EXPECT_EQ(u32, 7u);
  EXPECT_EQ(i32, -7);
  EXPECT_EQ(u16, 9);
  EXPECT_EQ(i16, -9);
  EXPECT_STREQ(text.c_str(), "kept");
  f.Seek(0);
  EXPECT_EQ(f.GetStatus(), SorStatusOk);
  f.Seek(1);
  EXPECT_EQ(f.GetStatus(), SorStatusSeekFailed);
}

TEST(SorFileMemory, PartialValueIsNotConsumed)
{
  TSorFile f("m");
  LoadMemory(f, {0x01, 0x02, 0x03});
  uint32_t v = 5;
  f.ReadU32(v);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
  // A seek clears the status so reading can go on elsewhere.
  f.Seek(1);
  EXPECT_EQ(f.GetStatus(), SorStatusOk);
  uint16_t w = 0;
  f.ReadU16(w);
  // Position 1 holds 0x02 and 0x03, low byte first.
  EXPECT_EQ(w, 0x0302);
  EXPECT_EQ(f.GetStatus(), SorStatusOk);
}

TEST(SorFileMemory, IntegersAreLittleEndian)
{
  TSorFile f("mw");
  f.WriteU32(0x04030201u);
  // Negative values go out in two's complement: -2 is FE FF FF FF in four bytes, and -3 below is
  // FD FF in two.
  f.WriteI32(-2);
  f.WriteU16(0xBEEF);
  f.WriteI16(-3);
  EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xFD, 0xFF}));
  f.Seek(0);
  uint32_t a = 0;
  int32_t b = 0;
  uint16_t c = 0;
  int16_t d = 0;
  f.ReadU32(a);
  f.ReadI32(b);
  f.ReadU16(c);
  f.ReadI16(d);
  EXPECT_EQ(a, 0x04030201u);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 0xBEEF);
  EXPECT_EQ(d, -3);
}

TEST(SorFileMemory, WritesOverwriteAndGrow)
{
  TSorFile f("mw");
  f.WriteFixedString("abcdef", 6, true);
  // Two of the three bytes replace e and f, and the third extends the buffer from 6 to 7.
  f.Seek(4);
  f.WriteFixedString("XYZ", 3, true);
  EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'X', 'Y', 'Z'}));
  EXPECT_EQ(f.Tell(), 7);
}

TEST(SorFileMemory, ReadBytesCopiesWhatIsLeft)
{
  TSorFile f("m");
  LoadMemory(f, {1, 2, 3});
  uint8_t out[5] = {9, 9, 9, 9, 9};
  // Unlike the integer reads, a short byte read delivers what there is: three bytes are copied,
  // the position moves to the end, the status reports the shortage, and the rest of the
  // destination is untouched.
  f.ReadBytes(out, 5);
  EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
  EXPECT_EQ(f.Tell(), 3);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 9);
}

TEST(SorFileMemory, LoadBufferWithoutBytesResizesAndPullsPositionBack)
{
  TSorFile f("m");
  LoadMemory(f, {1, 2, 3, 4, 5, 6});
  f.Seek(6);
  // A null pointer means resize without new content. The position was 6 and would lie outside the
  // two remaining bytes, so it is moved to the new end.
  f.LoadBuffer(2, nullptr);
  EXPECT_EQ(f.GetBufferSize(), 2);
  EXPECT_EQ(f.Tell(), 2);
  // Other kinds hold no bytes.
  TSorFile counter("vw");
  counter.LoadBuffer(4, "abcd");
  EXPECT_EQ(counter.GetBuffer(), nullptr);
  EXPECT_EQ(counter.GetBufferSize(), 0);
}

// Reading the caller's bytes in place: no copy, the same reads as from a
// loaded buffer; a write first takes a copy and leaves the caller's bytes.
TEST(SorFileMemory, ViewReadsInPlaceAndCopiesBeforeAWrite)
{
  // A 16-bit value, a text with its NUL and another 16-bit value, seven bytes in all. The vector
  // must outlive the view, which points straight into it.
  const std::vector<uint8_t> bytes = {0x34, 0x12, 'h', 'i', 0, 0x78, 0x56};
  TSorFile view("m");
  view.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
  EXPECT_EQ(view.GetBuffer(), bytes.data());
  EXPECT_EQ(view.GetBufferSize(), 7);
  uint16_t first = 0, last = 0;
  TString text;
  view.ReadU16(first);
  view.ReadString(text);
  view.ReadU16(last);
  EXPECT_EQ(first, 0x1234);
  EXPECT_STREQ(text.c_str(), "hi");
  EXPECT_EQ(last, 0x5678);
  view.ReadU16(last);
  EXPECT_EQ(view.GetStatus(), SorStatusEndOfData);
  // Seven is the size, so it is a valid position with nothing left to read; eight is refused.
  view.Seek(7);
  EXPECT_EQ(view.GetStatus(), SorStatusOk);
  view.Seek(8);
  EXPECT_EQ(view.GetStatus(), SorStatusSeekFailed);

  view.Seek(2);
  // The first write moves the stream to its own buffer: the pointer changes and the vector keeps
  // its lower-case letters. The copy must hold all seven bytes, not just the two written.
  view.WriteFixedString("HI", 2, true);
  EXPECT_EQ(bytes[2], 'h');
  EXPECT_NE(view.GetBuffer(), bytes.data());
  EXPECT_EQ(Bytes(view), (std::vector<uint8_t>{0x34, 0x12, 'H', 'I', 0, 0x78, 0x56}));

  // A whole trace reads alike either way.
  const auto file = SorTestStandardFile(200);
  TSorData fromView, fromBuffer;
  TSorFile in("m");
  in.LoadView(static_cast<int32_t>(file.size()), file.data());
  fromView.Read(in);
  EXPECT_EQ(in.GetStatus(), SorStatusOk);
  ASSERT_EQ(SorTestRead(fromBuffer, file), SorStatusOk);
  // Writing both traces out again compares everything the writer stores without naming the fields
  // one by one.
  EXPECT_EQ(SorTestWrite(fromView), SorTestWrite(fromBuffer));
}

// One fixed-width field: the text given, the width n in bytes, and the exact bytes the stream must
// hold.
struct FixedCase {
  const char* text;
  int32_t n;
  std::vector<uint8_t> expected;
};

TEST(SorFileText, FixedFields)
{
  const FixedCase cases[] = {
      {"km", 2, {'k', 'm'}},
      {"k", 2, {'k', 0}},
      {"kmx", 2, {'k', 'm'}},
      {"", 2, {0, 0}},
      {"1F", 6, {'1', 'F', 0, 0, 0, 0}},
      {"1F9999X", 6, {'1', 'F', '9', '9', '9', '9'}},
      {"12345", 6, {'1', '2', '3', '4', '5', 0}},
  };
  for (const FixedCase& c : cases) {
    TSorFile f("mw");
    // Short text is filled up with zeros and long text is cut at the width. A text that fills the
    // field gets no NUL, so a reader has to know the width.
    f.WriteFixedString(c.text, c.n, false);
    EXPECT_EQ(Bytes(f), c.expected) << c.text;
  }
}

TEST(SorFileText, FixedFieldReadAppendsNul)
{
  TSorFile f("m");
  LoadMemory(f, {'S', 'T', 'k', 0, 'x'});
  TString a, b;
  // These two bytes fill the field and carry no NUL, so the read has to end the text itself. The
  // next field is shorter, and its zero byte ends the text, yet both bytes are consumed.
  f.ReadFixedString(a, 2);
  f.ReadFixedString(b, 2);
  EXPECT_STREQ(a.c_str(), "ST");
  EXPECT_STREQ(b.c_str(), "k");
  EXPECT_EQ(f.Tell(), 4);
  // Cut off by the end: the field keeps what it held.
  TString c("old");
  // One byte is left for a field of two. Nothing partial is stored, unlike ReadString, which keeps
  // an unterminated text.
  f.ReadFixedString(c, 2);
  EXPECT_STREQ(c.c_str(), "old");
  EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
}

TEST(SorFileText, NulTerminatedRoundTrip)
{
  TSorFile f("mw");
  f.WriteString(TString("North"));
  f.WriteString(TString(""));
  EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{'N', 'o', 'r', 't', 'h', 0, 0}));
  f.Seek(0);
  // Filled beforehand so that reading an empty text is seen to replace the old value, not to leave
  // it alone.
  TString a("x"), b("y");
  f.ReadString(a);
  f.ReadString(b);
  EXPECT_STREQ(a.c_str(), "North");
  EXPECT_STREQ(b.c_str(), "");
  EXPECT_EQ(f.GetStatus(), SorStatusOk);
}

TEST(SorFileText, UnterminatedTextAtEndOfData)
{
  TSorFile f("m");
  LoadMemory(f, {'a', 'b', 'c'});
  TString t;
  // Text that runs into the end is still delivered, but the status tells the caller that its NUL
  // was not found.
  f.ReadString(t);
  EXPECT_STREQ(t.c_str(), "abc");
  EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
}

// An over-long text is cut at the cap, and the field after it is still
// read from its own first byte (the rest of the text is stepped over).
TEST(SorFileText, OverLongTextDoesNotShiftTheNextField)
{
  for (const char* mode : {"m", "disk"}) {
    SorTestBytes b;
    b.Str(std::string(1500, 'q')).I32(0x11223344).Str("after");
    TSorFile memory("m");
    SorTestFolder folder;
    const auto path = folder.Path() / "long.bin";
    {
      // The temporary stream closes at the end of this statement, so the bytes are in the file
      // before the disk stream opens it.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    }
    TSorFile disk("rb", path.c_str());
    TSorFile& f = std::strcmp(mode, "m") == 0 ? *LoadMemory(memory, b.bytes) : disk;
    TString text, next;
    int32_t value = 0;
    // Keeps the first 1024 characters, then steps over the other 476 and the NUL, so the integer
    // is read from offset 1501.
    f.ReadString(text);
    f.ReadI32(value);
    f.ReadString(next);
    EXPECT_EQ(text.Length(), SorMaxTextLength) << mode;
    EXPECT_EQ(std::string(text.c_str()), std::string(1024, 'q')) << mode;
    EXPECT_EQ(value, 0x11223344) << mode;
    EXPECT_STREQ(next.c_str(), "after") << mode;
    EXPECT_EQ(f.GetStatus(), SorStatusOk) << mode;
  }
}

TEST(SorFileText, TextsAtTheCap)
{
  // 1023 characters and the NUL fit exactly; 1024 characters are cut.
  for (size_t length : {size_t(1023), size_t(1024), size_t(1025)}) {
    SorTestBytes b;
    b.Str(std::string(length, 'z')).Str("x");
    TSorFile f("m");
    LoadMemory(f, b.bytes);
    TString text, next;
    // With 1024 characters the NUL lies just past the cap. It must still be consumed, or the next
    // read would return an empty text instead of x.
    f.ReadString(text);
    f.ReadString(next);
    EXPECT_EQ(static_cast<size_t>(text.Length()), std::min<size_t>(length, 1024)) << length;
    EXPECT_STREQ(next.c_str(), "x") << length;
  }
}

TEST(SorFileText, WideTexts)
{
  TSorFile f("mw");
  // The count is in 16-bit units, not bytes: two characters in a field of four take 8 bytes with
  // zeros behind them. The next call cuts its text to two units without a terminator, and a count
  // of 0 writes nothing.
  f.WriteWideString(u"\u0416a", 4);
  f.WriteWideString(u"abc", 2);
  f.WriteWideString(u"zz", 0);
  EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0x16, 0x04, 'a', 0, 0, 0, 0, 0, 'a', 0, 'b', 0}));
  f.Seek(0);
  TwString text;
  f.ReadWideString(text);
  EXPECT_TRUE(text.Equals(u"\u0416a"));
  // Reading stops after the first zero unit: two characters and one zero are 6 bytes, although the
  // field was written 8 bytes wide.
  EXPECT_EQ(f.Tell(), 6);

  // An over-long wide text is cut at the cap and skipped to its zero unit.
  TSorFile g("mw");
  std::u16string longText(1100, u'w');
  // 1101 units are the 1100 characters and the terminating zero, which the skipping read needs to
  // find the value after it.
  g.WriteWideString(longText.c_str(), 1101);
  g.WriteU16(0x4142);
  g.Seek(0);
  TwString cut;
  g.ReadWideString(cut);
  uint16_t next = 0;
  g.ReadU16(next);
  EXPECT_EQ(cut.Length(), SorMaxTextLength);
  EXPECT_EQ(next, 0x4142);
}

TEST(SorFileCounting, CountsWhatAMemoryStreamReceives)
{
  TSorBlockKeyEvents events;
  for (int i = 0; i < 3; ++i)
    events.Events.Add(new TSorBlockKeyEvents1E());
  // The count is a separate field that Add is not relied on to update, so it is set to match the
  // three events.
  events.TNKE = 3;
  events.Events.At(1)->CMT = "a comment of some length";
  for (uint16_t revision : {uint16_t(100), uint16_t(200)}) {
    events.RevisionNo = revision;
    TSorFile memory("mw");
    events.WriteBody(memory);
    // The size reported must equal the bytes really written, for each revision.
    EXPECT_EQ(events.GetSize(), memory.GetBufferSize()) << revision;
  }
  TSorFile counter("vw");
  EXPECT_EQ(counter.GetKind(), SorFileCounting);
  counter.WriteU32(1);
  counter.WriteI16(1);
  counter.WriteFixedString("abc", 7, false);
  // 4 + 2 + 7: a fixed field counts with its full width, not with the three characters of its
  // text.
  EXPECT_EQ(counter.Tell(), 13);
  uint32_t v = 3;
  // A counting stream has no data to give. The read leaves the destination alone and, unlike a
  // read at the end of a memory stream, sets no error.
  counter.ReadU32(v);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(counter.GetStatus(), SorStatusOk);
  counter.Seek(2);
  EXPECT_EQ(counter.Tell(), 2);
}

TEST(SorFileDisk, OpenFailureAndRoundTrip)
{
  SorTestFolder folder;
  // The directory in between is never created, so the open must fail. The object still exists, and
  // the failure shows in its status.
  const auto missing = folder.Path() / "none" / "x.sor";
  TSorFile bad("rb", missing.c_str());
  EXPECT_EQ(bad.GetKind(), SorFileDisk);
  EXPECT_EQ(bad.GetStatus(), SorStatusOpenFailed);

  const auto path = folder.Path() / "t.bin";
  {
    // The inner scope destroys the writer before the reader opens the same path.
    TSorFile w("wb", path.c_str());
    ASSERT_EQ(w.GetStatus(), SorStatusOk);
    w.WriteU32(0xA1B2C3D4u);
    w.WriteString(TString("text"));
    w.WriteI16(-5);
  }
  TSorFile r("rb", path.c_str());
  uint32_t a = 0;
  TString t;
  int16_t c = 0;
  r.ReadU32(a);
  r.ReadString(t);
  r.ReadI16(c);
  EXPECT_EQ(a, 0xA1B2C3D4u);
  EXPECT_STREQ(t.c_str(), "text");
  EXPECT_EQ(c, -5);
  EXPECT_EQ(r.GetStatus(), SorStatusOk);
  // 4 bytes, then the text with its NUL as 5, then 2.
  EXPECT_EQ(r.Tell(), 11);
  // At the end: a value read leaves its destination and sets 3; a seek clears it.
  int32_t d = 77;
  r.ReadI32(d);
  EXPECT_EQ(d, 77);
  EXPECT_EQ(r.GetStatus(), SorStatusEndOfData);
  // Offset 4 is where the text starts, right after the 32-bit value.
  r.Seek(4);
  EXPECT_EQ(r.GetStatus(), SorStatusOk);
  r.ReadString(t);
  EXPECT_STREQ(t.c_str(), "text");
}

// A position past the end fails on disk as in memory (the disk once took
// it, so a block placed past a cut file's end read as another trace there).
TEST(SorFileDisk, ASeekPastTheEndFailsAsInMemory)
{
  SorTestFolder folder;
  const auto path = folder.Path() / "ten.bin";
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TSorFile disk("rb", path.c_str());
  TSorFile memory("m");
  memory.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  for (TSorFile* f : {&disk, &memory}) {
    SCOPED_TRACE(f == &disk ? "disk" : "memory");
    f->Seek(3);
    // One past the end of ten bytes. The refused seek must leave the stream at 3, which is why it
    // was first moved off 0.
    f->Seek(11);
    EXPECT_EQ(f->GetStatus(), SorStatusSeekFailed);
    EXPECT_EQ(f->Tell(), 3) << "the position before the refused seek stays";
    f->Seek(10);
    EXPECT_EQ(f->GetStatus(), SorStatusOk) << "the end itself is a place";
    f->Seek(-1);
    EXPECT_EQ(f->GetStatus(), SorStatusSeekFailed);
  }
}

TEST(SorFileDisk, WriteToReadOnlyStreamSetsStatus7)
{
  SorTestFolder folder;
  const auto path = folder.Path() / "r.bin";
  // The file has to exist, or the open would fail and the status would say nothing about writing.
  std::ofstream(path) << "abc";
  TSorFile r("rb", path.c_str());
  r.WriteU32(5);
  EXPECT_EQ(r.GetStatus(), SorStatusWriteError);
}

TEST(SorFileStateBackup, RestoresUnlessKept)
{
  TSorFile f("m");
  LoadMemory(f, {'a', 0, 'b', 0});
  {
    // The destructor puts back position, status and CRC at the end of the scope. The third read
    // runs out of data on purpose, so there is an error status to undo.
    TSorFileStateBackup backup(f);
    TString t;
    f.ReadString(t);
    f.ReadString(t);
    f.ReadString(t);
    EXPECT_EQ(f.GetStatus(), SorStatusEndOfData);
  }
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.GetStatus(), SorStatusOk);
  EXPECT_EQ(f.GetCRC(), 0xFFFF);
  {
    TSorFileStateBackup backup(f);
    TString t;
    f.ReadString(t);
    // Keep makes the destructor leave the stream where reading ended, which is 2, after the first
    // text and its NUL.
    backup.Keep();
  }
  EXPECT_EQ(f.Tell(), 2);
}

TEST(SorFileKinds, ModeLetterChoosesTheBackEnd)
{
  EXPECT_EQ(TSorFile("m").GetKind(), SorFileMemory);
  // The letter's case does not matter, and a w after it, as in the last line, does not change the
  // kind.
  EXPECT_EQ(TSorFile("M").GetKind(), SorFileMemory);
  EXPECT_EQ(TSorFile("v").GetKind(), SorFileCounting);
  EXPECT_EQ(TSorFile("Vw").GetKind(), SorFileCounting);
}

TEST(SorFileDisk, WidePathIsAWindowsPathUnderTheMachineRoot)
{
  SorTestFolder folder;
  std::filesystem::create_directories(folder.Path() / "Data");
  std::ofstream(folder.Path() / "Data" / "Trace1.sor", std::ios::binary) << "abc";
  // The machine root is shared by the whole process, so the old one is saved and put back for
  // later tests. The checks in between are EXPECT, not ASSERT, because an ASSERT would return
  // before the root is restored.
  const auto previous = win::MachineRoot();
  win::SetMachineRoot(folder.Path());
  // The case differs from the names created above, so the lookup must ignore case even where the
  // file system does not. The leading backslash stands for the machine root.
  TSorFile f("rb", u"\\data\\TRACE1.SOR");
  EXPECT_EQ(f.GetStatus(), SorStatusOk);
  uint16_t v = 0;
  f.ReadU16(v);
  EXPECT_EQ(v, 'a' | ('b' << 8));
  win::SetMachineRoot(previous);
}
