/*
 * Builds the text and integer fields of a trace on two primitives, writeBytes and readBytes, that
 * a concrete stream supplies. Integers pass through one pair of templates that fix the byte order
 * as little-endian. Nothing here updates the CRC on the way: the concrete stream calls updateCrc
 * from its primitives, as VirtualSorFile does.
 */
#include "common/sor/SorFile.h"

#include <algorithm>

#include "common/sor/crcutils.h"

namespace Quendor::Sor {
namespace {

template <typename T>
void putLittleEndian(SorFile& file, T value)
{
  uint8_t bytes[sizeof(T)];
  // The unsigned type keeps the shifts well defined for negative values: int16_t -2 becomes 0xFFFE
  // and is stored as FE FF.
  auto u = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<uint8_t>(u >> (8 * i));
  file.writeBytes(bytes, sizeof bytes);
}

template <typename T>
T getLittleEndian(SorFile& file)
{
  uint8_t bytes[sizeof(T)];
  file.readBytes(bytes, sizeof bytes);
  std::make_unsigned_t<T> u = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    u = static_cast<std::make_unsigned_t<T>>(u | (static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i)));
  return static_cast<T>(u);
}

}  // namespace

void SorFile::writeString(const std::string& s, size_t width)
{
  std::string field(width, '\0');
  std::copy_n(s.begin(), std::min(s.size(), width), field.begin());
  writeBytes(field.data(), width);
}

void SorFile::writeString(const std::string& s)
{
  // A zero byte inside s would end the field early for readString and leave the rest to be taken
  // for the next field.
  const size_t length = s.find('\0') == std::string::npos ? s.size() : s.find('\0');
  std::string field = s.substr(0, length);
  field.push_back('\0');
  writeBytes(field.data(), field.size());
}

void SorFile::write(int32_t value) { putLittleEndian(*this, value); }
void SorFile::write(uint32_t value) { putLittleEndian(*this, value); }
void SorFile::write(int16_t value) { putLittleEndian(*this, value); }
void SorFile::write(uint16_t value) { putLittleEndian(*this, value); }

void SorFile::readString(std::string& s, size_t width)
{
  std::string field(width, '\0');
  readBytes(field.data(), width);
  // Assigned only after the read, so s keeps its old text if readBytes throws.
  s = std::move(field);
}

void SorFile::readString(std::string& s)
{
  s.clear();
  for (;;) {
    // Starting at zero ends the loop at once on a stream that transfers nothing, such as
    // VirtualSorFile.
    char c = 0;
    readBytes(&c, 1);
    if (c == '\0')
      return;
    s.push_back(c);
  }
}

void SorFile::read(int32_t& value) { value = getLittleEndian<int32_t>(*this); }
void SorFile::read(uint32_t& value) { value = getLittleEndian<uint32_t>(*this); }
void SorFile::read(int16_t& value) { value = getLittleEndian<int16_t>(*this); }
void SorFile::read(uint16_t& value) { value = getLittleEndian<uint16_t>(*this); }

void SorFile::updateCrc(const void* data, size_t length) { updateCrc16(m_Crc, data, length); }

}  // namespace Quendor::Sor
