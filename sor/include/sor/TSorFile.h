// The byte stream every block of a trace file is read from and written to.
// Failures never throw: they leave a status code that the trace reader and
// writer inspect. Every byte written runs through a CRC-16; reads leave it
// alone, since a checksum is never verified on reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SorFileBackend;
class TString;
class TwString;

// Status codes of the stream (4 is not used).
enum SorFileStatus : int32_t {
  SorStatusOk = 0,
  SorStatusOpenFailed = 1,
  SorStatusReadError = 2,
  SorStatusEndOfData = 3,
  SorStatusSeekFailed = 5,
  SorStatusTellFailed = 6,
  SorStatusWriteError = 7,
};

// Kinds of storage behind a stream.
enum SorFileKind : uint8_t {
  SorFileDisk = 1,
  SorFileMemory = 2,
  SorFileCounting = 3,
};

// Longest NUL-terminated text a reader takes, the NUL included (bytes or
// UTF-16 units).
constexpr int32_t SorMaxTextLength = 1024;

class TSorFile {
public:
  // The first character of mode picks the storage: 'm'/'M' memory,
  // 'v'/'V' counting, anything else a disk file opened with that mode.
  explicit TSorFile(const char* mode, const char* path = nullptr);
  // Instrument form: a UTF-16 Windows path, mapped onto the machine root.
  TSorFile(const char* mode, const char16_t* path);
  ~TSorFile();

  TSorFile(const TSorFile&) = delete;
  TSorFile& operator=(const TSorFile&) = delete;

  int32_t GetStatus() const { return status_; }
  void SetStatus(int32_t status) { status_ = status; }
  // Sets the status with the reason GetFailureText gives for it.
  void Fail(int32_t status, const std::string& why)
  {
    status_ = status;
    reason_ = why;
  }
  uint16_t GetCRC() const { return crc_; }
  void SetCRC(uint16_t crc) { crc_ = crc; }
  uint8_t GetKind() const { return kind_; }
  SorFileBackend* GetBackend() const { return backend_.get(); }
  // Ends a disk file: flushed, closed and (written anew) renamed over its
  // target; the status says whether all of it reached the disk.
  int32_t Close();
  // Why the file could not be opened or written, as the system said it;
  // empty when nothing failed or the storage cannot tell.
  std::string GetFailureText() const;

  void ReadU32(uint32_t& value);
  void ReadI32(int32_t& value);
  void ReadU16(uint16_t& value);
  void ReadI16(int16_t& value);
  void WriteU32(uint32_t value);
  void WriteI32(int32_t value);
  void WriteU16(uint16_t value);
  void WriteI16(int16_t value);

  int64_t Tell();
  void Seek(int64_t position);
  // Bytes left behind the position, -1 when the storage cannot tell.
  int64_t Available();

  // Exactly n bytes. raw: the n bytes at text as they are; otherwise text is
  // NUL-terminated, NUL-padded to n when shorter than n - 1, else cut to n.
  void WriteFixedString(const char* text, int32_t n, bool raw);
  // The text's characters and one NUL.
  void WriteString(const TString& text);
  // n UTF-16 units: the text, zero-padded when shorter than n - 1, else cut.
  void WriteWideString(const char16_t* text, int32_t n);
  void WriteBytes(const void* data, int32_t n);
  void ReadBytes(void* data, int32_t n);

  // A NUL-terminated text (at most SorMaxTextLength bytes kept).
  void ReadString(TString& text);
  // A zero-terminated UTF-16 text (at most SorMaxTextLength units kept).
  void ReadWideString(TwString& text);
  // A fixed field of n bytes; a NUL is appended in memory.
  void ReadFixedString(TString& text, int32_t n);

  // Memory streams: sizes the buffer to n bytes and copies bytes to its
  // start (nullptr only resizes). Other kinds: nothing.
  void LoadBuffer(int32_t n, const void* bytes);
  // Memory streams: reads the caller's n bytes in place, without a copy; the
  // caller keeps them alive and unchanged while the stream reads them (a
  // reader keeps no pointer to them afterwards). A write, LoadBuffer or
  // Reserve first copies them into the stream's own buffer. Other kinds:
  // nothing.
  void LoadView(int32_t n, const void* bytes);
  // Memory streams: room for n bytes without further growth.
  void Reserve(int64_t n);
  // Memory streams: the bytes held and their count; others: none.
  const uint8_t* GetBuffer() const;
  int32_t GetBufferSize() const;

  // Feeds bytes to the running CRC (nothing for counting streams, whose
  // CRC is never used).
  void FeedCrc(const void* data, size_t n);

private:
  uint16_t crc_ = 0xFFFF;
  int32_t status_ = SorStatusOk;
  std::string reason_;
  uint8_t kind_ = 0;
  std::unique_ptr<SorFileBackend> backend_;
};

// CRC-16/CCITT-FALSE step over n bytes, starting from crc (sixteen bytes per
// step through tables).
uint16_t SorCrc16(uint16_t crc, const void* data, size_t n);
// Feeds n bytes to the stream's CRC and returns the new value.
uint16_t UpdateCrc(TSorFile& stream, const void* data, size_t n);
