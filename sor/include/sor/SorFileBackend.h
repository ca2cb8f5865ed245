// Storage behind a TSorFile: a disk file, a memory buffer or a counting
// stream. A back-end reaches its owner's status and CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sor/TSorFile.h"

// Reads a zero-terminated text unit by unit through next(unit), which fails
// at the end of the data. At most SorMaxTextLength units are kept; the rest of
// an over-long text is skipped up to its terminator, so the next field starts
// behind it. False when the data ended before any unit: the caller's text
// then keeps what it held.
template <class Unit, class Next>
bool ReadCappedText(std::basic_string<Unit>& units, Next next)
{
  Unit unit{};
  while (static_cast<int32_t>(units.size()) < SorMaxTextLength) {
    if (!next(unit))
      return !units.empty();
    if (unit == 0)
      return true;
    units.push_back(unit);
  }
  while (next(unit) && unit != 0) {}
  return true;
}

class SorFileBackend {
public:
  explicit SorFileBackend(TSorFile& owner);
  virtual ~SorFileBackend();

  SorFileBackend(const SorFileBackend&) = delete;
  SorFileBackend& operator=(const SorFileBackend&) = delete;

  // Integers are little-endian; a read that finds too few bytes leaves the
  // destination as it was.
  virtual void Read(uint32_t& value);
  virtual void Read(int32_t& value);
  virtual void Read(uint16_t& value);
  virtual void Read(int16_t& value);
  virtual int64_t Tell() = 0;
  virtual void Seek(int64_t position) = 0;
  virtual void Write(uint32_t value);
  virtual void Write(int32_t value);
  virtual void Write(uint16_t value);
  virtual void Write(int16_t value);
  virtual void WriteBytes(const void* data, int32_t n) = 0;
  virtual void ReadBytes(void* data, int32_t n) = 0;
  // Units up to a zero unit; at most SorMaxTextLength kept, the rest of an
  // over-long text skipped so the next field starts after its terminator.
  virtual void ReadWideString(TwString& text) = 0;
  // Bytes up to a NUL, with the same cap and skip.
  virtual void ReadString(TString& text) = 0;

  // Ends the writing: a disk file that replaces its target is renamed over
  // it only now, and only when nothing failed (status set otherwise).
  virtual void Close() {}

  // Bytes left from the position to the end, -1 when unknown; readers bound
  // what they allocate for a count by it.
  virtual int64_t Available() { return -1; }
  // Why the storage failed, as the system said it ("No space left on
  // device"); empty when it did not or cannot tell.
  virtual std::string FailureText() const { return {}; }

  // Memory back-end only; the others ignore these.
  virtual void LoadBuffer(int32_t, const void*) {}
  virtual void LoadView(int32_t, const void*) {}
  virtual void Reserve(int64_t) {}
  virtual const uint8_t* GetBuffer() const { return nullptr; }
  virtual int32_t GetBufferSize() const { return 0; }

protected:
  // Reads exactly size bytes of one value into bytes; false leaves nothing
  // consumed from the caller's point of view (status set).
  virtual bool ReadValue(uint8_t* bytes, int32_t size) = 0;
  void SetStatus(int32_t status) { owner_.SetStatus(status); }
  void Feed(const void* data, size_t n) { owner_.FeedCrc(data, n); }
  TSorFile& Owner() { return owner_; }

private:
  template <typename T>
  void ReadLittleEndian(T& value);
  template <typename T>
  void WriteLittleEndian(T value);

  TSorFile& owner_;
};

// The back-end for kinds 1 (disk), 2 (memory) and 3 (counting); none for
// any other kind. Creating one resets the stream's CRC and status.
std::unique_ptr<SorFileBackend> CreateSorFileBackend(TSorFile& stream, uint8_t kind, const char* path,
                                                     const char* mode);
