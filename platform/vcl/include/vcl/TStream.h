// Byte streams: memory, files (over the Win32 file stand-in) and module
// resources. Read/Write move what they can; ReadBuffer/WriteBuffer throw
// EReadError/EWriteError when not everything moved.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"
#include "win/types.h"

namespace vcl {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// Open modes of TFileStream: one access and one share flag, or fmCreate.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TStream : public TObject {
public:
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Copies count bytes from source (0: all of source from its start).
  int64_t CopyFrom(TStream* source, int64_t count);
};

class TCustomMemoryStream : public TStream {
public:
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(size_); }
  void* Memory() { return data_; }
  void SaveToStream(TStream* stream);
  void SaveToFile(const UnicodeString& fileName);

protected:
  void SetPointer(void* data, size_t size)
  {
    data_ = static_cast<uint8_t*>(data);
    size_ = size;
  }
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  int64_t position_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
  int32_t Write(const void* buffer, int32_t count) override;
  void SetSize(int64_t size) override;
  void Clear();
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const UnicodeString& fileName);

private:
  std::vector<uint8_t> buffer_;
};

// Reads a resource of a module (FindResource/LoadResource); a missing one
// throws EResNotFound "Resource x not found". Writing throws EStreamError.
class TResourceStream : public TCustomMemoryStream {
public:
  TResourceStream(HINSTANCE instance, const UnicodeString& resName, const char16_t* resType);
  TResourceStream(HINSTANCE instance, int resId, const char16_t* resType);
  int32_t Write(const void* buffer, int32_t count) override;

private:
  void Load(HINSTANCE instance, const char16_t* name, const char16_t* type, const UnicodeString& shown);
};

class THandleStream : public TStream {
public:
  explicit THandleStream(HANDLE handle) : handle_(handle) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  HANDLE Handle() const { return handle_; }

protected:
  HANDLE handle_;
};

// fmCreate failing throws EFCreateError, other modes EFOpenError, with the
// file name and the system's reason in the message.
class TFileStream : public THandleStream {
public:
  TFileStream(const UnicodeString& fileName, uint16_t mode);
  ~TFileStream() override;
  const UnicodeString& FileName() const { return fileName_; }

private:
  UnicodeString fileName_;
};

}  // namespace vcl
