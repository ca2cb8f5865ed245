// The byte stream every block reads and writes through, with a running
// CRC-16 over every byte that passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/sor/SorFileException.h"

namespace Quendor::Sor {

class SorFile {
public:
  SorFile() = default;
  SorFile(const SorFile&) = delete;
  SorFile& operator=(const SorFile&) = delete;
  virtual ~SorFile() = default;

  virtual void seek(uint64_t position) = 0;
  virtual uint64_t tell() = 0;
  // Fixed-width field: width bytes, s cut or padded with zero bytes.
  virtual void writeString(const std::string& s, size_t width);
  // The characters before the first zero byte, then one zero byte.
  virtual void writeString(const std::string& s);
  virtual void write(int32_t value);
  virtual void write(uint32_t value);
  virtual void write(int16_t value);
  virtual void write(uint16_t value);
  virtual void writeBytes(const void* data, size_t length) = 0;
  // Exactly width bytes, zero bytes kept.
  virtual void readString(std::string& s, size_t width);
  // Up to and including a zero byte, which is not stored.
  virtual void readString(std::string& s);
  virtual void read(int32_t& value);
  virtual void read(uint32_t& value);
  virtual void read(int16_t& value);
  virtual void read(uint16_t& value);
  virtual void readBytes(void* buffer, size_t length) = 0;
  // Positions the stream for reading what follows; a stream whose content is
  // fixed refuses ("File read error") a position past its end instead of
  // growing to it.
  virtual void seekForRead(uint64_t position) { seek(position); }
  // The bytes a read can still deliver; kUnknownLength for a stream that
  // cannot tell.
  static constexpr uint64_t kUnknownLength = std::numeric_limits<uint64_t>::max();
  virtual uint64_t bytesLeft() { return kUnknownLength; }

  uint16_t getCrc() const { return m_Crc; }

  // Replaces the array by count items (16-bit, 32-bit or bytes). A count
  // beyond what the stream holds is refused before anything is sized by
  // it; a stream that cannot tell is read in chunks that grow only with
  // what it delivers.
  template <typename T>
  void readArray(std::vector<T>& array, uint64_t count);

protected:
  void updateCrc(const void* data, size_t length);

private:
  friend class SorFileState;
  uint16_t m_Crc = 0xFFFF;
};

template <typename T>
void SorFile::readArray(std::vector<T>& array, uint64_t count)
{
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "16-bit, 32-bit or byte items");
  // Items are taken as the file stores them, little-endian like the host.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  // A little over 512 KiB per chunk.
  constexpr uint64_t chunk = sizeof(T) == 1 ? 0x80001 : sizeof(T) == 2 ? 0x40001 : 0x20001;
  array.clear();
  const uint64_t left = bytesLeft();
  if (left != kUnknownLength && count > left / sizeof(T)) {
    array.shrink_to_fit();
    throw SorFileException("File read error");
  }
  // A plausible count is reserved at once (address space only), so the
  // chunks fill one block instead of growing it by copies; a count beyond
  // any real trace still grows only with what the stream delivers.
  constexpr uint64_t reserveLimit = (32u << 20) / sizeof(T);
  if (count <= reserveLimit)
    array.reserve(static_cast<size_t>(count));
  uint64_t done = 0;
  try {
    while (done < count) {
      const uint64_t n = count - done < chunk ? count - done : chunk;
      array.resize(static_cast<size_t>(done + n));
      readBytes(array.data() + done, static_cast<size_t>(n * sizeof(T)));
      done += n;
    }
  } catch (...) {
    // A chunk the stream could not fill is no data: the zeros it was sized
    // with would otherwise be written back as the block's contents.
    array.clear();
    array.shrink_to_fit();
    throw;
  }
}

}  // namespace Quendor::Sor
