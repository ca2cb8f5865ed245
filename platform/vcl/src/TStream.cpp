/*
 * Implements byte streams over memory, module resources and Windows file handles. Read and Write
 * report how much they transferred, while ReadBuffer and WriteBuffer turn a short transfer into an
 * exception; copying, loading and saving to another stream build on those two. The memory streams
 * read through data_ and size_, which derived classes set with SetPointer whenever their storage
 * changes. TFileStream adds opening and closing of the handle that THandleStream works on.
 */
#include "vcl/TStream.h"

#include <algorithm>
#include <cstring>

#include "ReplacingSave.h"
#include "vcl/Exception.h"
#include "vcl/FloatConvert.h"
#include "vcl/Format.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/rsrc.h"

namespace vcl {

namespace {

// Gives fixed English texts for common file errors, and the bare number for other codes.
UnicodeString SystemReason(DWORD code)
{
  switch (code) {
  case ERROR_FILE_NOT_FOUND:
    return u"The system cannot find the file specified";
  case ERROR_PATH_NOT_FOUND:
    return u"The system cannot find the path specified";
  case ERROR_ACCESS_DENIED:
    return u"Access is denied";
  case ERROR_SHARING_VIOLATION:
    return u"The process cannot access the file because it is being used by another process";
  case ERROR_INVALID_NAME:
    return u"The filename, directory name, or volume label syntax is incorrect";
  case ERROR_FILE_EXISTS:
    return u"The file exists";
  default:
    return Format(u"System error code %d", static_cast<int>(code));
  }
}

}  // namespace

int64_t TStream::Size()
{
  // Finds the size by seeking to the end, then returns to the saved position so that callers do
  // not notice the move.
  int64_t pos = Seek(0, soCurrent);
  int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

// The default for streams of fixed size; streams that can grow or shrink override it.
void TStream::SetSize(int64_t) { throw EStreamError(u"Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int32_t count)
{
  // A count of zero or less is accepted and does nothing.
  if (count > 0 && Read(buffer, count) != count)
    throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
  if (count > 0 && Write(buffer, count) != count)
    throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream* source, int64_t count)
{
  // A count of 0 means the whole source from its start, while other counts copy from its current
  // position.
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  std::vector<uint8_t> buf(64 * 1024);
  int64_t left = count;
  while (left > 0) {
    // Copies in pieces of up to 64 KB: 150000 bytes go as 65536, 65536 and 18928. If the source
    // runs out early, ReadBuffer throws, and the pieces already written stay in the target.
    int32_t n = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count)
{
  // Seek allows a position beyond the end, so this test also keeps the subtraction below from
  // going negative.
  if (count <= 0 || position_ >= static_cast<int64_t>(size_))
    return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(size_) - position_));
  std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : static_cast<int64_t>(size_);
  // Only the lower bound is enforced: seeking before the start stops at 0, while seeking past the
  // end is kept as asked.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* stream)
{
  if (size_)
    stream->WriteBuffer(data_, static_cast<int32_t>(size_));
}

void TCustomMemoryStream::SaveToFile(const UnicodeString& fileName) { SaveBytesReplacing(fileName, data_, size_); }

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
  if (count <= 0)
    return 0;
  // Writing past the end fills the gap with zeros: with 10 bytes stored and the position at 12,
  // writing 4 bytes gives a size of 16, and bytes 10 and 11 are 0.
  size_t end = static_cast<size_t>(position_) + count;
  if (end > buffer_.size())
    buffer_.resize(end);
  std::memcpy(buffer_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
  // resize may have moved the storage, so the pointer is refreshed. Taking the larger size keeps
  // the tail when the write falls in the middle.
  SetPointer(buffer_.data(), std::max(size_, end));
  return count;
}

void TMemoryStream::SetSize(int64_t size)
{
  buffer_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  SetPointer(buffer_.data(), buffer_.size());
  // Shrinking pulls the position back to the new end; growing leaves it where it was.
  position_ = std::min<int64_t>(position_, static_cast<int64_t>(size_));
}

void TMemoryStream::Clear()
{
  buffer_.clear();
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream)
{
  stream->SetPosition(0);
  int64_t n = stream->Size();
  // The old contents are overwritten from here on, so they are lost even if the read below throws.
  SetSize(n);
  if (n)
    stream->ReadBuffer(buffer_.data(), static_cast<int32_t>(n));
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName)
{
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

TResourceStream::TResourceStream(HINSTANCE instance, const UnicodeString& resName, const char16_t* resType)
{
  Load(instance, resName.c_str(), resType, resName);
}

TResourceStream::TResourceStream(HINSTANCE instance, int resId, const char16_t* resType)
{
  // MAKEINTRESOURCEW packs the number into a pointer value that cannot be printed, so the error
  // text gets the number as a separate string.
  Load(instance, MAKEINTRESOURCEW(resId), resType, IntToStr(resId));
}

void TResourceStream::Load(HINSTANCE instance, const char16_t* name, const char16_t* type, const UnicodeString& shown)
{
  // Each step runs only if the one before succeeded, so a failure at any point ends in the same
  // EResNotFound. The locked memory belongs to the loaded module and needs no release.
  HRSRC info = FindResourceW(instance, name, type);
  HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
  void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes)
    throw EResNotFound(Format(u"Resource %s not found", shown));
  SetPointer(bytes, SizeofResource(instance, info));
}

int32_t TResourceStream::Write(const void*, int32_t)
{
  throw EStreamError(u"Can't write to a read-only resource stream");
}

int32_t THandleStream::Read(void* buffer, int32_t count)
{
  DWORD got = 0;
  // A failed read returns 0, just like the end of the file; callers that must tell success from
  // failure use ReadBuffer.
  if (count <= 0 || !ReadFile(handle_, buffer, static_cast<DWORD>(count), &got, nullptr))
    return 0;
  return static_cast<int32_t>(got);
}

int32_t THandleStream::Write(const void* buffer, int32_t count)
{
  DWORD put = 0;
  if (count <= 0 || !WriteFile(handle_, buffer, static_cast<DWORD>(count), &put, nullptr))
    return 0;
  return static_cast<int32_t>(put);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
  LARGE_INTEGER to, now;
  to.QuadPart = offset;
  // The origin is passed straight to Windows, so the values of TSeekOrigin must equal FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  if (!SetFilePointerEx(handle_, to, &now, static_cast<DWORD>(origin)))
    return -1;
  return now.QuadPart;
}

void THandleStream::SetSize(int64_t size)
{
  int64_t pos = Position();
  // SetEndOfFile cuts or extends the file at the current file pointer, so the pointer has to be
  // moved there first.
  Seek(size, soBeginning);
  if (!SetEndOfFile(handle_))
    throw EStreamError(u"Stream size cannot be changed");
  // The old position is restored only if it still lies inside the file; otherwise the pointer
  // stays at the new end.
  if (pos < size)
    Seek(pos, soBeginning);
}

namespace {

HANDLE OpenFile(const UnicodeString& name, uint16_t mode)
{
  // Creating empties an existing file and ignores the sharing bits of mode: others may only read
  // while it is open.
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate)
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  static const DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  static const DWORD kShare[5] = {FILE_SHARE_READ | FILE_SHARE_WRITE, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE};
  // The low two bits choose the access and bits 4 to 7 the sharing. Mode 0x21 gives access 1,
  // write only, and share 2, which lets others read.
  unsigned access = mode & 3u, share = (mode & 0xF0u) >> 4;
  // Checked before the tables are indexed. The error code is set by hand so that the constructor
  // has a reason to report.
  if (access > 2 || share > 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(name.c_str(), kAccess[access], kShare[share], nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

TFileStream::TFileStream(const UnicodeString& fileName, uint16_t mode)
    : THandleStream(OpenFile(fileName, mode)), fileName_(fileName)
{
  // The destructor does not run when a constructor throws, but here there is no open handle to
  // close.
  if (handle_ == INVALID_HANDLE_VALUE) {
    UnicodeString reason = SystemReason(GetLastError());
    if (mode == fmCreate || (mode & 0xFF00) == fmCreate)
      throw EFCreateError(Format(u"Cannot create file \"%s\". %s", fileName, reason));
    throw EFOpenError(Format(u"Cannot open file \"%s\". %s", fileName, reason));
  }
}

TFileStream::~TFileStream()
{
  if (handle_ != INVALID_HANDLE_VALUE)
    CloseHandle(handle_);
}

}  // namespace vcl
