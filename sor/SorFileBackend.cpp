/*
 * Carries integers to and from a stream as little-endian bytes, whatever the host's byte order, on
 * top of the byte-level ReadValue, WriteBytes and Feed. The factory at the end picks the concrete
 * backend for a stream kind.
 */
#include "sor/SorFileBackend.h"

#include <type_traits>

#include "sor/DiskSorFileBackend.h"
#include "sor/MemorySorFileBackend.h"
#include "sor/VirtualSorFileBackend.h"

SorFileBackend::SorFileBackend(TSorFile& owner) : owner_(owner)
{
  // Creating a backend restarts the owner's checksum and clears its status, so an earlier failure
  // does not carry over.
  owner_.SetCRC(0xFFFF);
  owner_.SetStatus(SorStatusOk);
}

SorFileBackend::~SorFileBackend() = default;

template <typename T>
void SorFileBackend::ReadLittleEndian(T& value)
{
  uint8_t bytes[sizeof(T)];
  // A failed read leaves the caller's value as it was.
  if (!ReadValue(bytes, sizeof(T)))
    return;
  // Gathered unsigned, so that no shift reaches a sign bit: the bytes 34 12 give 0x1234.
  std::make_unsigned_t<T> v = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    v = static_cast<std::make_unsigned_t<T>>(v | (static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i)));
  value = static_cast<T>(v);
}

template <typename T>
void SorFileBackend::WriteLittleEndian(T value)
{
  const auto v = static_cast<std::make_unsigned_t<T>>(value);
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  WriteBytes(bytes, sizeof(T));
  Feed(bytes, sizeof(T));
}

void SorFileBackend::Read(uint32_t& value) { ReadLittleEndian(value); }
void SorFileBackend::Read(int32_t& value) { ReadLittleEndian(value); }
void SorFileBackend::Read(uint16_t& value) { ReadLittleEndian(value); }
void SorFileBackend::Read(int16_t& value) { ReadLittleEndian(value); }
void SorFileBackend::Write(uint32_t value) { WriteLittleEndian(value); }
void SorFileBackend::Write(int32_t value) { WriteLittleEndian(value); }
void SorFileBackend::Write(uint16_t value) { WriteLittleEndian(value); }
void SorFileBackend::Write(int16_t value) { WriteLittleEndian(value); }

// Only the disk backend uses path and mode. An unknown kind gives null, which the caller has to
// check.
std::unique_ptr<SorFileBackend> CreateSorFileBackend(TSorFile& stream, uint8_t kind, const char* path, const char* mode)
{
  switch (kind) {
  case SorFileDisk:
    return std::make_unique<DiskSorFileBackend>(stream, path, mode);
  case SorFileMemory:
    return std::make_unique<MemorySorFileBackend>(stream);
  case SorFileCounting:
    return std::make_unique<VirtualSorFileBackend>(stream);
  default:
    return nullptr;
  }
}
