/*
 * Gives trace code one stream interface over a disk, memory or counting back-end, picked by the
 * first letter of the mode. Reads, writes and positioning are forwarded to the back-end, while the
 * stream object holds the status, the failure reason and the running CRC. The string writers all
 * end in WriteBytes, which writes first and then feeds the CRC. The CRC is computed through tables
 * for short runs and by carry-less multiplication for long ones where the processor allows it,
 * with the same result. Close and GetFailureText allow for an absent back-end; the plain
 * forwarders rely on the constructor having made one.
 */
#include "sor/TSorFile.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "sor/SorFileBackend.h"
#include "standin/path.h"
#include "utility/TString.h"

namespace {

// Only the first letter counts, in either case: "mw" gives a memory stream and "rb" a disk stream.
// A null or unknown mode also means disk.
uint8_t KindOfMode(const char* mode)
{
  const char c = mode != nullptr ? mode[0] : '\0';
  if (c == 'm' || c == 'M')
    return SorFileMemory;
  if (c == 'v' || c == 'V')
    return SorFileCounting;
  return SorFileDisk;
}

// CRC-16/CCITT-FALSE (polynomial 0x1021, MSB first, initial 0xFFFF, no
// final XOR). Table k advances the CRC over a byte followed by k zero
// bytes, so sixteen bytes are folded in per step (slicing by sixteen).
constexpr size_t CrcSlices = 16;
using CrcTableSet = std::array<std::array<uint16_t, 256>, CrcSlices>;

// Table 0 holds the CRC of each single byte from a start of 0, and each later table is derived
// from the one before. For byte 1, seven shifts turn 0x0100 into 0x8000, and the eighth pushes the
// bit out and leaves 0x1021.
constexpr CrcTableSet MakeCrcTables()
{
  CrcTableSet tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    // Bits shifted past bit 15 pile up in the 32-bit value; the loop tests bit 15 alone, so
    // cutting them off here is enough.
    tables[0][byte] = static_cast<uint16_t>(crc);
  }
  for (size_t k = 1; k < CrcSlices; ++k)
    for (uint32_t byte = 0; byte < 256; ++byte) {
      const uint16_t prev = tables[k - 1][byte];
      // One more zero byte sends the high byte through table 0 and moves the low byte up. For byte
      // 1 in table 1: 0x2100 ^ tables[0][0x10], that is 0x2100 ^ 0x1231 = 0x3331.
      tables[k][byte] = static_cast<uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
    }
  return tables;
}

constexpr CrcTableSet CrcTables = MakeCrcTables();

// Declared ahead because FoldedCrc16 finishes its remainder and tail with it.
uint16_t TableCrc16(uint16_t crc, const uint8_t* bytes, size_t n);

#if defined(__x86_64__)
// Long runs with carry-less multiplication: the bytes as one polynomial
// (first byte highest), folded sixteen bytes at a time onto four running
// 128-bit remainders, x^k taken modulo the CRC polynomial; the last
// remainder's sixteen bytes then go through the tables like any others.

// x^k mod (x^16 + x^12 + x^5 + 1).
constexpr uint64_t PowerModCrcPolynomial(int k)
{
  // Multiplies by x once per round and subtracts the polynomial when bit 16 appears, so r stays
  // below 0x10000. For k = 16 the last round reaches 0x10000 and leaves 0x1021.
  uint32_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000)
      r ^= 0x11021;
  }
  return r;
}

// Below this many bytes the tables are as quick.
constexpr size_t FoldedMinimum = 256;

// An x86 load puts the first byte lowest, so the shuffle reverses all sixteen to make it the
// highest power. The address needs no alignment.
__attribute__((target("pclmul,ssse3"))) __m128i LoadHighFirst(const uint8_t* bytes)
{
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reverse);
}

// r x^d mod P, up to 80 bits, for k = {x^(d + 64) mod P, x^d mod P}.
__attribute__((target("pclmul,ssse3"))) __m128i Fold(__m128i r, __m128i k)
{
  // Selector 0x01 multiplies the high half of r by the low half of k, and 0x10 the low half of r
  // by the high half of k. The high half stands 64 bits further up, hence its larger power.
  return _mm_xor_si128(_mm_clmulepi64_si128(r, k, 0x01), _mm_clmulepi64_si128(r, k, 0x10));
}

// Needs at least 64 bytes, since the four remainders are loaded before any length test; SorCrc16
// calls it only from FoldedMinimum up.
__attribute__((target("pclmul,ssse3"))) uint16_t FoldedCrc16(uint16_t crc, const uint8_t* bytes, size_t n)
{
  // The low half holds the power for the high half of the remainder, as Fold expects. Each main
  // step moves a remainder 64 bytes, or 512 bits, ahead; neighbouring remainders lie 16 bytes, or
  // 128 bits, apart.
  const __m128i by512 = _mm_set_epi64x(static_cast<int64_t>(PowerModCrcPolynomial(512)),
                                       static_cast<int64_t>(PowerModCrcPolynomial(576)));
  const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(PowerModCrcPolynomial(128)),
                                       static_cast<int64_t>(PowerModCrcPolynomial(192)));
  // The start value meets the first two bytes.
  __m128i a0 = _mm_xor_si128(LoadHighFirst(bytes), _mm_set_epi64x(static_cast<int64_t>(uint64_t{crc} << 48), 0));
  __m128i a1 = LoadHighFirst(bytes + 16);
  __m128i a2 = LoadHighFirst(bytes + 32);
  __m128i a3 = LoadHighFirst(bytes + 48);
  size_t at = 64;
  // With n = 300 this runs three times and stops at 256; two steps of sixteen bytes follow, and
  // the last 12 bytes go to the tables.
  for (; n - at >= 64; at += 64) {
    a0 = _mm_xor_si128(Fold(a0, by512), LoadHighFirst(bytes + at));
    a1 = _mm_xor_si128(Fold(a1, by512), LoadHighFirst(bytes + at + 16));
    a2 = _mm_xor_si128(Fold(a2, by512), LoadHighFirst(bytes + at + 32));
    a3 = _mm_xor_si128(Fold(a3, by512), LoadHighFirst(bytes + at + 48));
  }
  // a0 covers the earliest bytes, so the merge must run from a0 to a3, each fold moving the sum 16
  // bytes on to meet the next one.
  __m128i r = _mm_xor_si128(Fold(a0, by128), a1);
  r = _mm_xor_si128(Fold(r, by128), a2);
  r = _mm_xor_si128(Fold(r, by128), a3);
  for (; n - at >= 16; at += 16)
    r = _mm_xor_si128(Fold(r, by128), LoadHighFirst(bytes + at));
  // The remainder's bytes, first byte highest again, from a CRC of 0.
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  alignas(16) uint8_t remainder[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(remainder), _mm_shuffle_epi8(r, reverse));
  return TableCrc16(TableCrc16(0, remainder, 16), bytes + at, n - at);
}

bool HasCarrylessMultiply()
{
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

// Takes the CRC so far and returns the new one, so data may be fed in pieces of any size. The
// start value is the caller's to supply.
uint16_t SorCrc16(uint16_t crc, const void* data, size_t n)
{
  const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
  if (n >= FoldedMinimum && HasCarrylessMultiply())
    return FoldedCrc16(crc, bytes, n);
#endif
  return TableCrc16(crc, bytes, n);
}

namespace {

uint16_t TableCrc16(uint16_t crc, const uint8_t* bytes, size_t n)
{
  const auto& t = CrcTables;
  while (n >= CrcSlices) {
    // The CRC meets the first two bytes; the other fourteen only shift. Four
    // independent sums keep the lookups in flight together.
    const uint32_t a =
        t[15][bytes[0] ^ (crc >> 8)] ^ t[14][bytes[1] ^ (crc & 0xFF)] ^ t[13][bytes[2]] ^ t[12][bytes[3]];
    const uint32_t b = t[11][bytes[4]] ^ t[10][bytes[5]] ^ t[9][bytes[6]] ^ t[8][bytes[7]];
    const uint32_t c = t[7][bytes[8]] ^ t[6][bytes[9]] ^ t[5][bytes[10]] ^ t[4][bytes[11]];
    const uint32_t d = t[3][bytes[12]] ^ t[2][bytes[13]] ^ t[1][bytes[14]] ^ t[0][bytes[15]];
    crc = static_cast<uint16_t>(a ^ b ^ c ^ d);
    bytes += CrcSlices;
    n -= CrcSlices;
  }
  // The remaining bytes, at most fifteen, go one at a time through table 0.
  for (size_t i = 0; i < n; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ t[0][((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

}  // namespace

// Advances the stream's CRC over data without writing it, whatever the kind of stream; FeedCrc, by
// contrast, skips counting streams.
uint16_t UpdateCrc(TSorFile& stream, const void* data, size_t n)
{
  stream.SetCRC(SorCrc16(stream.GetCRC(), data, n));
  return stream.GetCRC();
}

TSorFile::TSorFile(const char* mode, const char* path) : kind_(KindOfMode(mode))
{
  backend_ = CreateSorFileBackend(*this, kind_, path, mode);
}

// Only a disk stream has its path converted to the host's form. A null path is still passed on as
// null.
TSorFile::TSorFile(const char* mode, const char16_t* path) : kind_(KindOfMode(mode))
{
  std::string hostPath;
  if (kind_ == SorFileDisk && path != nullptr)
    hostPath = win::ToHostPath(path).string();
  backend_ = CreateSorFileBackend(*this, kind_, path != nullptr ? hostPath.c_str() : nullptr, mode);
}

TSorFile::~TSorFile() = default;

// The status is read after the back-end has closed, so a failure while closing reaches the caller.
int32_t TSorFile::Close()
{
  if (backend_)
    backend_->Close();
  return status_;
}

// A reason recorded on the stream itself takes precedence over the back-end's text.
std::string TSorFile::GetFailureText() const
{
  if (!reason_.empty())
    return reason_;
  return backend_ ? backend_->FailureText() : std::string();
}

void TSorFile::FeedCrc(const void* data, size_t n)
{
  if (kind_ != SorFileCounting)
    crc_ = SorCrc16(crc_, data, n);
}

void TSorFile::ReadU32(uint32_t& value) { backend_->Read(value); }
void TSorFile::ReadI32(int32_t& value) { backend_->Read(value); }
void TSorFile::ReadU16(uint16_t& value) { backend_->Read(value); }
void TSorFile::ReadI16(int16_t& value) { backend_->Read(value); }
void TSorFile::WriteU32(uint32_t value) { backend_->Write(value); }
void TSorFile::WriteI32(int32_t value) { backend_->Write(value); }
void TSorFile::WriteU16(uint16_t value) { backend_->Write(value); }
void TSorFile::WriteI16(int16_t value) { backend_->Write(value); }

int64_t TSorFile::Tell() { return backend_->Tell(); }
void TSorFile::Seek(int64_t position) { backend_->Seek(position); }
int64_t TSorFile::Available() { return backend_->Available(); }

void TSorFile::WriteBytes(const void* data, int32_t n)
{
  if (n <= 0)
    return;
  backend_->WriteBytes(data, n);
  FeedCrc(data, static_cast<size_t>(n));
}

void TSorFile::ReadBytes(void* data, int32_t n)
{
  if (n <= 0)
    return;
  backend_->ReadBytes(data, n);
}

void TSorFile::WriteFixedString(const char* text, int32_t n, bool raw)
{
  if (n <= 0)
    return;
  if (raw) {
    WriteBytes(text, n);
    return;
  }
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // With n = 5, "ab" is padded to five bytes with zeros. "abcd" goes out directly with its own
  // terminator, and "abcdef" is cut to "abcde" with no terminator.
  if (length + 1 < static_cast<size_t>(n)) {
    std::vector<char> padded(static_cast<size_t>(n), '\0');
    if (length > 0)
      std::memcpy(padded.data(), text, length);
    WriteBytes(padded.data(), n);
  } else {
    WriteBytes(text, n);
  }
}

// The added one makes the terminator part of the field.
void TSorFile::WriteString(const TString& text) { WriteFixedString(text.c_str(), text.Length() + 1, false); }

// n counts 16-bit units, so the field takes 2n bytes. Each unit is split by hand, low byte first,
// which makes the result independent of the host's byte order.
void TSorFile::WriteWideString(const char16_t* text, int32_t n)
{
  if (n <= 0)
    return;
  std::vector<uint8_t> bytes(2 * static_cast<size_t>(n), 0);
  size_t length = 0;
  if (text != nullptr)
    while (text[length] != 0)
      ++length;
  // With n = 4, "ab" copies two units and leaves two zero, "abc" takes its terminator along, and
  // "abcdef" is cut to four units without one.
  const size_t copied = length + 1 < static_cast<size_t>(n) ? length : static_cast<size_t>(n);
  for (size_t i = 0; i < copied; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TSorFile::ReadString(TString& text) { backend_->ReadString(text); }

void TSorFile::ReadWideString(TwString& text) { backend_->ReadWideString(text); }

void TSorFile::ReadFixedString(TString& text, int32_t n)
{
  if (n <= 0)
    return;
  // The extra zero byte ends the text when the field fills all n bytes without a terminator.
  std::vector<char> bytes(static_cast<size_t>(n) + 1, '\0');
  // A field cut off by the end of data keeps its previous value.
  const int32_t before = status_;
  // Clearing the status lets the test below see this read alone. After a complete read the earlier
  // status returns; after a failed one the new status stays.
  status_ = SorStatusOk;
  ReadBytes(bytes.data(), n);
  const bool complete = status_ == SorStatusOk;
  if (complete) {
    status_ = before;
    text = TString(bytes.data());
  }
}

void TSorFile::LoadBuffer(int32_t n, const void* bytes) { backend_->LoadBuffer(n, bytes); }
void TSorFile::LoadView(int32_t n, const void* bytes) { backend_->LoadView(n, bytes); }
void TSorFile::Reserve(int64_t n) { backend_->Reserve(n); }
const uint8_t* TSorFile::GetBuffer() const { return backend_->GetBuffer(); }
int32_t TSorFile::GetBufferSize() const { return backend_->GetBufferSize(); }
